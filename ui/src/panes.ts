// The pane view: a pane's elements, its tab strip, its path bar (buttons,
// breadcrumbs, the typed path, the pane tools), and dual mode. Draws from the
// state when the `pane` and `active` regions are invalidated; buttons run
// commands from the registry, which also gives their tooltips.
import { setWindowTitle } from './backend/api';
import { stat } from './backend/commands';
import { messageOf } from './backend/transport';
import { commands } from './commands/context';
import { el } from './dom';
import { applyQuickFilter, clearQuickFilter } from './filters';
import { icon } from './icons';
import { expandHome, locationTitle, parentPath, pathSegments, samePath } from './lib/paths';
import { attachList, renderHead, renderInfo, renderList } from './list';
import { subscribe } from './model/store';
import { activatePane, closeTab, navigate, openDir, switchTab } from './navigation';
import { showError } from './notice';
import { views, viewOf, type PaneView } from './pane_view';
import { attachFolderCompletion } from './path_completion';
import { selectPath } from './selection';
import { contextNow, activeTab, page, type Pane } from './state';

/** Builds a pane's elements and wires them. */
export function buildPaneView(pane: Pane): PaneView {
  const listEl = el('div.list', { tabIndex: 0, role: 'grid', 'aria-label': 'Files', 'aria-multiselectable': 'true' });
  const spacer = el('div.spacer');
  listEl.append(spacer);
  const view: PaneView = {
    el: el('section.pane', { 'data-pane': pane.index }),
    tabsEl: el('div.tabstrip', { role: 'tablist' }),
    pathEl: el('div.pathbar'),
    headEl: el('div.colhead', { role: 'row' }),
    listEl,
    spacer,
    infoEl: el('div.info'),
    filterEl: el('input.quick', { type: 'search', placeholder: 'Quick filter', 'aria-label': 'Quick filter', spellcheck: false }),
    emptyEl: null,
    emptyKey: '',
    frame: 0,
  };
  views[pane.index] = view;
  view.el.append(view.tabsEl, view.pathEl, view.headEl, view.listEl, view.infoEl);
  // A press anywhere in a pane activates it before anything else handles it.
  view.el.addEventListener('pointerdown', () => activatePane(pane.index), true);
  view.filterEl.addEventListener('input', () => applyQuickFilter(pane, view.filterEl.value));
  view.filterEl.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Escape') {
      e.preventDefault();
      view.filterEl.value = '';
      clearQuickFilter(pane);
      view.listEl.focus();
    } else if (e.key === 'Enter' || e.key === 'ArrowDown') {
      e.preventDefault();
      view.listEl.focus();
    }
  });
  attachList(pane);
  // The breadcrumbs keep their end (the current folder) in view as the bar
  // changes width.
  new ResizeObserver(() => {
    const bar = view.pathEl.querySelector('.crumbs');
    if (bar) bar.scrollLeft = bar.scrollWidth;
  }).observe(view.pathEl);
  return view;
}

/** Redraws a pane: active mark, tab strip, path bar, head, list, info line. */
export function renderPane(pane: Pane): void {
  const view = viewOf(pane);
  view.el.classList.toggle('active', pane.index === page.active);
  if (pane.index === 1) view.el.hidden = !page.settings.dual;
  view.el.parentElement?.classList.toggle('dual', page.settings.dual);
  renderTabs(pane);
  renderPath(pane);
  renderHead(pane);
  renderList(pane);
  renderInfo(pane);
  syncFilterField(pane);
  if (pane.index === page.active && page.inShell) setWindowTitle(`${locationTitle(activeTab(pane).loc)} - Tessel`);
}

// The pane's quick-filter field shows the tab's text.
function syncFilterField(pane: Pane): void {
  const field = viewOf(pane).filterEl;
  const text = activeTab(pane).quick;
  if (field.value !== text) field.value = text;
}

/** The active pane changed: its mark, the focus outlines of both lists, the title. */
function renderActive(pane: Pane): void {
  viewOf(pane).el.classList.toggle('active', pane.index === page.active);
  // The focus outline differs between the active and the other pane.
  renderList(pane);
  if (pane.index === page.active && page.inShell) setWindowTitle(`${locationTitle(activeTab(pane).loc)} - Tessel`);
}

const KIND_ICON = { pc: 'pc', search: 'search', archive: 'archive', dir: 'folder' } as const;

// A button that runs a command of the registry, titled by it.
function commandButton(id: string, cls: string, iconName: Parameters<typeof icon>[0], pane: Pane): HTMLElement {
  const c = contextNow({ pane, tab: activeTab(pane) });
  return el('button', {
    type: 'button',
    class: cls,
    title: commands.tooltip(id, c),
    'aria-label': commands.label(id, c),
    disabled: !commands.enabled(id, c),
    html: icon(iconName),
    onclick: () => {
      activatePane(pane.index);
      commands.run(id, contextNow({ pane, tab: activeTab(pane) }));
    },
  });
}

// The tab strip: the tabs scroll sideways in a row of their own (the wheel
// scrolls them too), and "+" stays put at the strip's end, so a second click
// on it makes a second tab instead of meeting a tab's close button.
function tabScroller(strip: HTMLElement): HTMLElement {
  let scroller = strip.querySelector<HTMLElement>(':scope > .tab-scroll');
  if (!scroller) {
    scroller = el('div.tab-scroll');
    const row = scroller;
    row.addEventListener(
      'wheel',
      (e) => {
        const delta = Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
        if (delta === 0 || row.scrollWidth <= row.clientWidth) return;
        e.preventDefault();
        row.scrollLeft += e.deltaMode === 1 ? delta * 40 : delta;
      },
      { passive: false },
    );
    strip.replaceChildren(scroller);
    // The strip's width changes with the window and the regions beside the
    // panes: the active tab stays in view.
    new ResizeObserver(() => revealActiveTab(row)).observe(row);
  }
  return scroller;
}

// Brings the active tab fully into view within the tab row.
function revealActiveTab(scroller: HTMLElement): void {
  const on = scroller.querySelector<HTMLElement>('.tab.on');
  if (!on) return;
  const left = on.offsetLeft - scroller.offsetLeft;
  const right = left + on.offsetWidth;
  if (left < scroller.scrollLeft) scroller.scrollLeft = left;
  else if (right > scroller.scrollLeft + scroller.clientWidth) scroller.scrollLeft = right - scroller.clientWidth;
}

function renderTabs(pane: Pane): void {
  const strip = viewOf(pane).tabsEl;
  const shown = page.settings.advanced || pane.tabs.length > 1;
  strip.hidden = !shown;
  if (!shown) {
    strip.replaceChildren();
    return;
  }
  const many = pane.tabs.length > 1;
  const c = contextNow({ pane, tab: activeTab(pane) });
  const scroller = tabScroller(strip);
  scroller.replaceChildren(
    ...pane.tabs.map((tab, i) => {
      const title = locationTitle(tab.loc);
      const node = el(
        'div.tab',
        {
          role: 'tab',
          class: i === pane.active ? 'on' : '',
          'aria-selected': String(i === pane.active),
          title: tab.loc.kind === 'dir' ? tab.loc.path : title,
          'data-drop': tab.loc.kind === 'dir' ? tab.loc.path : null,
        },
        el('span.ico', { html: icon(KIND_ICON[tab.loc.kind]) }),
        el('span.label', null, title),
        many &&
          el('button.tab-close', {
            type: 'button',
            title: commands.tooltip('tab.close', c),
            'aria-label': commands.label('tab.close', c),
            html: icon('close'),
            onpointerdown: (e: PointerEvent) => e.stopPropagation(),
            onclick: () => closeTab(pane, i),
          }),
      );
      node.addEventListener('pointerdown', (e) => {
        activatePane(pane.index);
        if (e.button === 1) {
          e.preventDefault();
          closeTab(pane, i);
        } else if (i !== pane.active) switchTab(pane, i);
      });
      return node;
    }),
  );
  strip.querySelector(':scope > .tab-new')?.remove();
  strip.append(commandButton('tab.new', 'tab-new', 'plus', pane));
  revealActiveTab(scroller);
}

/** The label of a crumb: a bare drive reads as its label once drives are known. */
function crumbLabel(label: string): string {
  if (!/^[A-Za-z]:$/.test(label)) return label;
  const d = page.drives.find((x) => x.path.slice(0, 2).toLowerCase() === label.toLowerCase());
  return d ? `${d.label} (${label})` : label;
}

function renderPath(pane: Pane): void {
  if (pane.editingPath) return;
  const view = viewOf(pane);
  const tab = activeTab(pane);
  const loc = tab.loc;
  const c = contextNow({ pane, tab });
  // The shown place, in words a script can read: its kind and its folder.
  view.pathEl.dataset.kind = loc.kind;
  view.pathEl.dataset.path = loc.kind === 'dir' ? loc.path : loc.kind === 'archive' ? loc.archive : loc.kind === 'search' ? loc.root : '';
  const crumbs: HTMLElement[] = [];
  const crumb = (label: string, run: (() => void) | null, drop: string | null = null) =>
    el('button.crumb', { type: 'button', disabled: run === null, 'data-drop': drop, onclick: run ?? undefined }, label);
  const sep = () => el('span.crumb-sep', { 'aria-hidden': 'true' }, '›');
  crumbs.push(el('button.crumb.pc', { type: 'button', html: icon('pc'), onclick: () => navigate(pane, { kind: 'pc' }) }));
  crumbs[0].append('This PC');
  const folderCrumbs = (path: string, drop: boolean) => {
    for (const seg of pathSegments(path)) {
      crumbs.push(sep(), crumb(crumbLabel(seg.label), () => openDir(seg.path, pane), drop ? seg.path : null));
    }
  };
  if (loc.kind === 'dir') folderCrumbs(loc.path, true);
  else if (loc.kind === 'archive') {
    folderCrumbs(loc.archive, false);
    const parts = loc.inner === '' ? [] : loc.inner.split('/');
    parts.forEach((part, i) => {
      const inner = parts.slice(0, i + 1).join('/');
      crumbs.push(sep(), crumb(part, () => navigate(pane, { kind: 'archive', archive: loc.archive, inner })));
    });
  } else if (tab.kind === 'search') {
    folderCrumbs(tab.loc.root, true);
    const what = tab.loc.query !== '' ? tab.loc.query : tab.loc.content;
    crumbs.push(sep(), el('span.crumb.search', null, `Search “${what}”${tab.searching ? ' …' : ''}`));
  }
  const last = crumbs[crumbs.length - 1];
  last.classList.add('last');
  if (!last.classList.contains('pc')) last.title = last.textContent ?? '';
  const bar = el('div.crumbs', { title: commands.tooltip('path.edit', c) }, crumbs);
  bar.addEventListener('click', (e) => {
    if (e.target === bar) editPath(pane);
  });
  const tools: HTMLElement[] = [];
  if (page.settings.advanced) {
    tools.push(view.filterEl, commandButton('filter.dialog', `icon-btn filter-btn${tab.filter !== '' ? ' on' : ''}`, 'filter', pane));
    tools[1].setAttribute('aria-label', 'Filter files');
    if (tab.filter !== '') tools[1].title = `Filter: ${tab.filter}`;
  }
  const fav = commands.get('favorites.toggle')?.checked?.(c) === true;
  const star = commandButton('favorites.toggle', `icon-btn star${fav ? ' on' : ''}`, fav ? 'starFill' : 'star', pane);
  tools.push(star);
  view.pathEl.replaceChildren(
    commandButton('nav.back', 'icon-btn nav-back', 'back', pane),
    commandButton('nav.forward', 'icon-btn nav-fwd', 'fwd', pane),
    commandButton('nav.up', 'icon-btn nav-up', 'up', pane),
    commandButton('nav.refresh', 'icon-btn nav-refresh', 'refresh', pane),
    bar,
    el('div.pane-tools', null, tools),
  );
  bar.scrollLeft = bar.scrollWidth;
}

/** Replaces the breadcrumbs by a field to type a path into. */
export function editPath(pane: Pane): void {
  const view = viewOf(pane);
  const loc = activeTab(pane).loc;
  const current = loc.kind === 'dir' ? loc.path : loc.kind === 'search' ? loc.root : '';
  const bar = view.pathEl.querySelector('.crumbs');
  if (!bar) return;
  const input = el('input.path-field', { type: 'text', value: current, 'aria-label': 'Path', spellcheck: false });
  pane.editingPath = true;
  bar.replaceWith(input);
  attachFolderCompletion(input as HTMLInputElement);
  input.focus();
  input.select();
  let done = false;
  const finish = async (commit: boolean): Promise<void> => {
    if (done) return;
    done = true;
    const text = expandHome(input.value, page.places.find((p) => p.id === 'home')?.path ?? null);
    pane.editingPath = false;
    if (commit && text !== '' && !(current !== '' && samePath(text, current))) {
      try {
        const entry = await stat(text);
        if (entry.is_dir) await openDir(entry.path, pane);
        else {
          await openDir(parentPath(entry.path) ?? entry.path, pane);
          setTimeout(() => selectPath(pane, entry.path), 200);
        }
      } catch (err) {
        showError(messageOf(err));
        renderPath(pane);
      }
    } else renderPath(pane);
    view.listEl.focus();
  };
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') void finish(true);
    else if (e.key === 'Escape') void finish(false);
  });
  input.addEventListener('blur', () => void finish(false));
}

/** Subscribes the pane view to its regions. */
export function installPanes(): void {
  subscribe('pane', (i) => {
    const pane = page.panes[i ?? page.active];
    if (pane) renderPane(pane);
  });
  subscribe('active', (i) => {
    const pane = page.panes[i ?? page.active];
    if (pane) renderActive(pane);
  });
}
