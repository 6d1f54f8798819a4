// Panes, tabs and navigation: what each tab shows, its history and loading,
// the tab strip, the path bar with breadcrumbs and typed paths, dual mode.
import { setWindowTitle } from './backend/api';
import { archiveList, drives, extractTemp, listDir, open, stat } from './backend/commands';
import { messageOf } from './backend/transport';
import type { Entry } from './backend/types';
import { showError } from './dialogs';
import { el } from './dom';
import { icon } from './icons';
import { typeOf } from './lib/filetypes';
import { normalizePath, parentPath, pathSegments, samePath, locationTitle, type Location } from './lib/paths';
import { driveRow, memberRows, type ArchiveItem } from './lib/rows';
import { deriveRows, renderHead, renderInfo, renderList, scheduleList, scrollToFocus } from './list';
import { pressRowPlain, selectPath } from './selection';
import {
  activePane,
  activeTab,
  hooks,
  makeTab,
  page,
  RECENT_MAX,
  saveSettings,
  type Pane,
  type Row,
  type Tab,
} from './state';

// The frame registers how to reach the top search box.
export const topSearch = { get: () => '', set: (_text: string) => {} };

// Load generations: an answer for a load that a newer load of the same tab
// has replaced is dropped, so a slow answer never overwrites a newer one.
const generation = new WeakMap<Tab, number>();

/** A new pane with one tab per Location ("This PC" when none), not loaded. */
export function buildPane(index: number, locs: Location[]): Pane {
  const list = locs.length > 0 ? locs : [{ kind: 'pc' } as Location];
  const listEl = el('div.list', { tabIndex: 0, role: 'grid', 'aria-label': 'Files' });
  const spacer = el('div.spacer');
  listEl.append(spacer);
  const pane: Pane = {
    index,
    tabs: list.map((loc) => makeTab(loc, page.settings.view)),
    active: 0,
    el: el('section.pane', { 'data-pane': index }),
    tabsEl: el('div.tabstrip', { role: 'tablist' }),
    pathEl: el('div.pathbar'),
    headEl: el('div.colhead', { role: 'row' }),
    listEl,
    spacer,
    infoEl: el('div.info'),
    filterEl: el('input.quick', { type: 'search', placeholder: 'Quick filter', 'aria-label': 'Quick filter', spellcheck: false }),
    drawn: [],
    emptyEl: null,
    frame: 0,
    editingPath: false,
  };
  pane.el.append(pane.tabsEl, pane.pathEl, pane.headEl, pane.listEl, pane.infoEl);
  attachListeners(pane);
  return pane;
}

function attachListeners(pane: Pane): void {
  // A press anywhere in a pane activates it before anything else handles it.
  pane.el.addEventListener('pointerdown', () => activatePane(pane.index), true);
  const list = pane.listEl;
  list.addEventListener('scroll', () => {
    activeTab(pane).scroll = list.scrollTop;
    scheduleList(pane);
  });
  new ResizeObserver(() => scheduleList(pane)).observe(list);
  list.addEventListener('pointerdown', (e) => {
    const index = rowIndexOf(e);
    const row = index === null ? undefined : activeTab(pane).rows[index];
    if (e.button === 1 && row && row.is_dir && row.inArchive === undefined) {
      e.preventDefault();
      openTab(pane, { kind: 'dir', path: row.path });
      return;
    }
    if (hooks.pressRow?.(pane, index ?? -1, e)) return;
    if (e.button === 0 && index !== null) pressRowPlain(pane, index);
  });
  list.addEventListener('dblclick', (e) => {
    const index = rowIndexOf(e);
    const tab = activeTab(pane);
    if (index !== null && tab.rows[index]) void openEntry(tab.rows[index], pane);
    else if (index === null && page.settings.advanced) goUp(pane);
  });
  list.addEventListener('contextmenu', (e) => {
    if (!hooks.showListMenu) return;
    e.preventDefault();
    hooks.showListMenu(pane, rowIndexOf(e), e);
  });
  pane.filterEl.addEventListener('input', () => {
    if (hooks.applyQuickFilter) return hooks.applyQuickFilter(pane, pane.filterEl.value);
    const tab = activeTab(pane);
    tab.quick = pane.filterEl.value;
    deriveRows(tab);
    renderList(pane);
    renderInfo(pane);
    if (pane.index === page.active) hooks.renderStatusBar();
  });
  pane.filterEl.addEventListener('keydown', (e) => {
    e.stopPropagation();
    hooks.quickFilterKey?.(pane, e);
  });
}

function rowIndexOf(e: Event): number | null {
  const node = (e.target as HTMLElement).closest<HTMLElement>('.row');
  return node ? Number(node.dataset.i) : null;
}

// ---------------------------------------------------------------------------
// Drawing

/** Redraws a pane: active mark, tab strip, path bar, head, list, info line. */
export function renderPane(pane: Pane): void {
  pane.el.classList.toggle('active', pane.index === page.active);
  renderTabs(pane);
  renderPath(pane);
  renderHead(pane);
  renderList(pane);
  renderInfo(pane);
  hooks.renderPrompt();
  if (pane.index === page.active && page.inShell) setWindowTitle(`${locationTitle(activeTab(pane).loc)} - Tessel`);
}

const KIND_ICON = { pc: 'pc', search: 'search', archive: 'archive', dir: 'folder' } as const;

function renderTabs(pane: Pane): void {
  const shown = page.settings.advanced || pane.tabs.length > 1;
  pane.tabsEl.hidden = !shown;
  if (!shown) {
    pane.tabsEl.replaceChildren();
    return;
  }
  const many = pane.tabs.length > 1;
  pane.tabsEl.replaceChildren(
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
            title: 'Close tab (Ctrl+W)',
            'aria-label': 'Close tab',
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
    el('button.tab-new', {
      type: 'button',
      title: 'New tab (Ctrl+T)',
      'aria-label': 'New tab',
      html: icon('plus'),
      onclick: () => {
        activatePane(pane.index);
        const loc = activeTab(pane).loc;
        openTab(pane, loc.kind === 'search' ? { kind: 'dir', path: loc.root } : loc);
      },
    }),
  );
}

function navButton(name: 'back' | 'fwd' | 'up' | 'refresh', title: string, disabled: boolean, run: () => void): HTMLElement {
  return el('button.icon-btn', { type: 'button', class: `nav-${name}`, title, 'aria-label': title.replace(/ \(.*\)$/, ''), disabled, html: icon(name), onclick: run });
}

/** The label of a crumb: a bare drive reads as its label once drives are known. */
function crumbLabel(label: string): string {
  if (!/^[A-Za-z]:$/.test(label)) return label;
  const d = page.drives.find((x) => x.path.slice(0, 2).toLowerCase() === label.toLowerCase());
  return d ? `${d.label} (${label})` : label;
}

function renderPath(pane: Pane): void {
  if (pane.editingPath) return;
  const tab = activeTab(pane);
  const loc = tab.loc;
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
  } else if (loc.kind === 'search') {
    folderCrumbs(loc.root, true);
    const what = loc.query !== '' ? loc.query : loc.content;
    crumbs.push(sep(), el('span.crumb.search', null, `Search “${what}”${tab.searching ? ' …' : ''}`));
  }
  crumbs[crumbs.length - 1].classList.add('last');
  const bar = el('div.crumbs', { title: 'Click empty space to type a path (Ctrl+L)' }, crumbs);
  bar.addEventListener('click', (e) => {
    if (e.target === bar) editPath(pane);
  });
  const dir = loc.kind === 'dir' ? loc.path : null;
  const fav = dir !== null && page.settings.favorites.some((f) => samePath(f, dir));
  const tools: HTMLElement[] = [];
  if (page.settings.advanced) {
    if (document.activeElement !== pane.filterEl) pane.filterEl.value = tab.quick;
    tools.push(
      pane.filterEl,
      el('button.icon-btn.filter-btn', {
        type: 'button',
        title: tab.filter !== '' ? `Filter: ${tab.filter}` : 'Filter (Ctrl+Shift+F)',
        'aria-label': 'Filter files',
        class: tab.filter !== '' ? 'on' : '',
        html: icon('filter'),
        disabled: hooks.showFilterDialog === null,
        onclick: () => hooks.showFilterDialog?.(pane),
      }),
    );
  }
  tools.push(
    el('button.icon-btn.star', {
      type: 'button',
      class: fav ? 'on' : '',
      title: fav ? 'Remove from favorites (Ctrl+D)' : 'Add to favorites (Ctrl+D)',
      'aria-label': fav ? 'Remove from favorites' : 'Add to favorites',
      disabled: dir === null || hooks.toggleFavorite === null,
      html: icon(fav ? 'starFill' : 'star'),
      onclick: () => dir !== null && hooks.toggleFavorite?.(dir),
    }),
  );
  pane.pathEl.replaceChildren(
    navButton('back', 'Back (Alt+←)', tab.back.length === 0, () => goBack(pane)),
    navButton('fwd', 'Forward (Alt+→)', tab.fwd.length === 0, () => goForward(pane)),
    navButton('up', 'Up (Backspace)', loc.kind === 'pc', () => goUp(pane)),
    navButton('refresh', 'Refresh (Ctrl+R)', false, () => void loadPane(pane, true)),
    bar,
    el('div.pane-tools', null, tools),
  );
  bar.scrollLeft = bar.scrollWidth;
}

// ---------------------------------------------------------------------------
// Navigation and loading

/** Shows a Location in the pane's active tab, recording history unless told. */
export function navigate(pane: Pane, loc: Location, record = true): Promise<void> {
  const tab = activeTab(pane);
  if (tab.searchId != null) tab.searchId = null;
  if (record) {
    tab.back.push(tab.loc);
    tab.fwd = [];
  }
  const previous = tab.loc;
  tab.loc = loc;
  tab.quick = '';
  tab.cmp = undefined;
  tab.sizes = new Map();
  tab.focus = 0;
  tab.scroll = 0;
  pane.listEl.scrollTop = 0;
  if (loc.kind === 'search') {
    // A search Location reached through history has no search feeding it.
    tab.all = [];
    tab.searching = false;
  }
  if (loc.kind === 'dir') {
    const recent = page.settings.recent.filter((p) => !samePath(p, loc.path));
    page.settings.recent = [loc.path, ...recent].slice(0, RECENT_MAX);
    hooks.renderSidebar();
  }
  if (pane.index === page.active) topSearch.set('');
  const loaded = loadPane(pane).then(() => {
    if (previous.kind !== 'dir') return;
    const now = activeTab(pane);
    // Only a folder row can be the folder left; files are not compared.
    const index = now.rows.findIndex((r) => r.is_dir && samePath(r.path, previous.path));
    if (index < 0) return;
    now.focus = index;
    now.anchor = index;
    scrollToFocus(pane);
    renderList(pane);
  });
  saveSettings();
  return loaded;
}

export function openDir(path: string, pane: Pane = activePane()): Promise<void> {
  return navigate(pane, { kind: 'dir', path: normalizePath(path) });
}

export function goUp(pane: Pane = activePane()): void {
  const loc = activeTab(pane).loc;
  switch (loc.kind) {
    case 'dir': {
      const parent = parentPath(loc.path);
      void navigate(pane, parent === null ? { kind: 'pc' } : { kind: 'dir', path: parent });
      break;
    }
    case 'archive':
      if (loc.inner !== '') {
        const cut = loc.inner.lastIndexOf('/');
        void navigate(pane, { ...loc, inner: cut < 0 ? '' : loc.inner.slice(0, cut) });
      } else void navigate(pane, { kind: 'dir', path: parentPath(loc.archive) ?? loc.archive });
      break;
    case 'search':
      void navigate(pane, { kind: 'dir', path: loc.root });
      break;
    case 'pc':
      break;
  }
}

export function goBack(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  const loc = tab.back.pop();
  if (!loc) return;
  tab.fwd.push(tab.loc);
  void navigate(pane, loc, false);
}

export function goForward(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  const loc = tab.fwd.pop();
  if (!loc) return;
  tab.back.push(tab.loc);
  void navigate(pane, loc, false);
}

async function fetchRows(tab: Tab): Promise<Row[] | null> {
  const loc = tab.loc;
  switch (loc.kind) {
    case 'dir':
      tab.arcItems = undefined;
      return listDir(loc.path, page.settings.hidden);
    case 'pc':
      page.drives = await drives();
      hooks.renderSidebar();
      return page.drives.map(driveRow);
    case 'archive': {
      if (tab.arcItems?.archive !== loc.archive) {
        tab.arcItems = { archive: loc.archive, items: await archiveList(loc.archive) };
      }
      return memberRows(loc.archive, tab.arcItems.items as unknown as ArchiveItem[], loc.inner);
    }
    case 'search':
      return null;
  }
}

/** (Re)loads the active tab's rows; with keepSelection, rows still present stay selected. */
export async function loadPane(pane: Pane, keepSelection = false): Promise<void> {
  const tab = activeTab(pane);
  const gen = (generation.get(tab) ?? 0) + 1;
  generation.set(tab, gen);
  tab.loading = true;
  tab.error = '';
  renderPane(pane);
  const focused = tab.rows[tab.focus]?.path;
  let rows: Row[] | null;
  let error = '';
  try {
    rows = await fetchRows(tab);
  } catch (err) {
    rows = [];
    error = messageOf(err);
  }
  if (generation.get(tab) !== gen) return;
  if (rows !== null) tab.all = rows;
  tab.error = error;
  tab.loading = false;
  tab.loaded = true;
  if (!keepSelection) tab.sel = new Set();
  else {
    const present = new Set(tab.all.map((r) => r.path));
    tab.sel = new Set([...tab.sel].filter((p) => present.has(p)));
  }
  deriveRows(tab);
  if (focused !== undefined) {
    const index = tab.rows.findIndex((r) => r.path === focused);
    if (index >= 0) tab.focus = index;
  }
  if (activeTab(pane) !== tab) return;
  renderPane(pane);
  if (pane.index === page.active) {
    hooks.renderPreview();
    hooks.renderStatusBar();
  }
}

/** Reloads every pane that does not show a search, keeping selections. */
export function refreshAll(): void {
  for (const pane of page.panes) {
    if (activeTab(pane).loc.kind !== 'search') void loadPane(pane, true);
  }
}

const NOT_ARCHIVES = new Set(['epub', 'apk', 'jar', 'xps', 'oxps']);
const SYSTEM_OPENS = new Set(['lnk', 'url', 'exe', 'msi', 'bat', 'cmd']);

/** Opens a row: a folder or archive in the pane, a file with the viewer or its program. */
export async function openEntry(row: Row, pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  if (row.inArchive !== undefined && tab.loc.kind === 'archive') {
    if (row.is_dir) {
      await navigate(pane, { kind: 'archive', archive: tab.loc.archive, inner: row.path });
      return;
    }
    try {
      const file = await extractTemp(tab.loc.archive, row.path);
      const entry: Entry = await stat(file);
      viewFile(entry, pane);
    } catch (err) {
      showError(messageOf(err));
    }
    return;
  }
  if (row.is_dir) {
    await openDir(row.path, pane);
    return;
  }
  if (typeOf(row.name)?.kind === 'archive' && !NOT_ARCHIVES.has(row.ext)) {
    await navigate(pane, { kind: 'archive', archive: row.path, inner: '' });
    return;
  }
  if (SYSTEM_OPENS.has(row.ext)) {
    await open(row.path).catch((err) => showError(messageOf(err)));
    return;
  }
  const kind = page.settings.openMode === 'windows' ? 'office' : await previewKind(row);
  if (kind === 'office' || !hooks.openViewer) {
    // The viewer is the fallback of a refused open; without it the refusal shows.
    try {
      await open(row.path);
    } catch (err) {
      if (hooks.openViewer) hooks.openViewer(row, pane);
      else showError(messageOf(err));
    }
    return;
  }
  hooks.openViewer(row, pane);
}

function viewFile(entry: Entry, pane: Pane): void {
  if (hooks.openViewer) hooks.openViewer(entry, pane);
  else void open(entry.path).catch((err) => showError(messageOf(err)));
}

async function previewKind(row: Row): Promise<string> {
  if (hooks.resolvePreviewKind) return hooks.resolvePreviewKind(row);
  return typeOf(row.name)?.kind ?? 'none';
}

/** Replaces the breadcrumbs by a field to type a path into. */
export function editPath(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  const loc = tab.loc;
  const current = loc.kind === 'dir' ? loc.path : loc.kind === 'search' ? loc.root : '';
  const bar = pane.pathEl.querySelector('.crumbs');
  if (!bar) return;
  const input = el('input.path-field', { type: 'text', value: current, 'aria-label': 'Path', spellcheck: false });
  pane.editingPath = true;
  bar.replaceWith(input);
  input.focus();
  input.select();
  let done = false;
  const finish = async (commit: boolean): Promise<void> => {
    if (done) return;
    done = true;
    const text = normalizePath(input.value);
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
    pane.listEl.focus();
  };
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') void finish(true);
    else if (e.key === 'Escape') void finish(false);
  });
  input.addEventListener('blur', () => void finish(false));
}

// ---------------------------------------------------------------------------
// Tabs and panes

function showTab(pane: Pane): void {
  renderPane(pane);
  const tab = activeTab(pane);
  pane.listEl.scrollTop = tab.scroll;
  renderList(pane);
  if (!tab.loaded && !tab.loading && tab.loc.kind !== 'search') void loadPane(pane);
  if (pane.index === page.active) {
    hooks.renderPreview();
    hooks.renderStatusBar();
  }
  saveSettings();
}

/** A new tab right after the active one, made active and loaded; resolves when loaded. */
export function openTab(pane: Pane, loc: Location): Promise<void> {
  const tab = makeTab(loc, page.settings.view);
  pane.tabs.splice(pane.active + 1, 0, tab);
  pane.active += 1;
  renderPane(pane);
  pane.listEl.scrollTop = 0;
  const loaded = loadPane(pane);
  saveSettings();
  return loaded;
}

/** Closes a tab; a pane keeps at least one. */
export function closeTab(pane: Pane, index: number = pane.active): void {
  if (pane.tabs.length <= 1 || index < 0 || index >= pane.tabs.length) return;
  pane.tabs.splice(index, 1);
  if (index < pane.active || pane.active >= pane.tabs.length) pane.active = Math.max(0, pane.active - 1);
  showTab(pane);
}

/** Switches to a tab; the index wraps around both ends. */
export function switchTab(pane: Pane, index: number): void {
  const n = pane.tabs.length;
  pane.active = ((index % n) + n) % n;
  showTab(pane);
}

/** Makes a pane the active one. */
export function activatePane(index: number): void {
  if (index === page.active || index < 0 || index >= page.panes.length) return;
  const before = page.panes[page.active];
  page.active = index;
  const pane = page.panes[index];
  before.el.classList.remove('active');
  pane.el.classList.add('active');
  const tab = activeTab(pane);
  topSearch.set(tab.loc.kind === 'search' ? '' : tab.quick);
  // The focus outline differs between the active and the other pane.
  renderList(before);
  renderList(pane);
  if (page.inShell) setWindowTitle(`${locationTitle(tab.loc)} - Tessel`);
  hooks.renderPreview();
  hooks.renderStatusBar();
  hooks.renderPrompt();
  hooks.renderCommandBar();
}

// The frame registers the container of the panes.
let panesContainer: HTMLElement | null = null;
export function setPanesContainer(node: HTMLElement): void {
  panesContainer = node;
}

/** Applies the dual setting to the panes container and the second pane. */
export function applyDual(): void {
  const on = page.settings.dual;
  panesContainer?.classList.toggle('dual', on);
  page.panes[1].el.hidden = !on;
}

/** Shows or hides the second pane. */
export function setDual(on: boolean): void {
  page.settings.dual = on;
  applyDual();
  if (!on && page.active === 1) activatePane(0);
  for (const pane of page.panes) renderPane(pane);
  hooks.renderCommandBar();
  saveSettings();
}
