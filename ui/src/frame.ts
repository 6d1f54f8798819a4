// The frame of the window: top bar, command bar, the main row (sidebar,
// panes, preview), the command line, the F-key bar and the status bar; the
// top search box, the page-wide look (zoom, mode), the welcome dialog and
// the refresh when the window comes back.
import { commands } from './commands/context';
import { keyHintOf } from './commands/keymap';
import { fitDateColumn } from './date_column';
import { showDialog } from './dialog';
import { setAdvanced } from './display';
import { el } from './dom';
import { applyQuickFilter } from './filters';
import { icon, LOGO, type IconName } from './icons';
import { showMenu } from './menu';
import { subscribe } from './model/store';
import { wordsFor } from './model/words';
import { refreshAll, refreshDrives, scheduleDrives } from './navigation';
import { viewOf } from './pane_view';
import { frame } from './regions';
import { contextNow, activePane, activeTab, page, saveSettings } from './state';

export { frame };

// Command bar widths (at zoom 1) below which its buttons show icons only.
const COMPACT_BAR_PX = 1150;

// The top bar's controls titled by their commands, once the panes exist.
const titled: [HTMLElement, string][] = [];

/** Builds the regions top to bottom and wires the top bar. */
export function buildFrame(root: HTMLElement): void {
  // Typing filters the folder; Enter searches below it (when the search is
  // part of the page: without it the box only filters).
  const searching = commands.get('search.start') !== undefined;
  const search = el('input.search-box', {
    type: 'search',
    placeholder: searching ? 'Filter this folder · Enter searches all subfolders' : 'Filter this folder',
    'aria-label': 'Search',
    spellcheck: false,
  });
  const inside = el('input', { type: 'checkbox', disabled: !searching });
  const modeSwitch = el('input', { type: 'checkbox', role: 'switch', checked: page.settings.advanced });
  search.addEventListener('input', () => {
    if (activeTab().loc.kind !== 'search') applyQuickFilter(activePane(), search.value);
  });
  search.addEventListener('keydown', (e) => {
    e.stopPropagation();
    const list = viewOf(activePane()).listEl;
    if (e.key === 'Enter') {
      e.preventDefault();
      if (search.value.trim() !== '') commands.run('search.start', contextNow());
      list.focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      search.value = '';
      if (activeTab().loc.kind !== 'search') applyQuickFilter(activePane(), '');
      list.focus();
    } else if (e.key === 'ArrowDown') {
      e.preventDefault();
      list.focus();
    }
  });
  modeSwitch.addEventListener('change', () => setAdvanced(modeSwitch.checked));
  const topButton = (id: string, name: Parameters<typeof icon>[0]) => {
    if (!commands.get(id)) return null;
    const button = el('button.icon-btn', { type: 'button', html: icon(name), onclick: () => commands.run(id, contextNow()) });
    titled.push([button, id]);
    return button;
  };
  const modeLabel = el('label.mode-switch', null, modeSwitch, el('span.track'), 'Advanced');
  titled.push([modeLabel, 'mode.toggle']);
  const top = el(
    'header.topbar',
    null,
    el('div.brand', null, el('span.brand-logo', { html: LOGO }), el('span.brand-name', null, 'Tessel')),
    el(
      'div.search-pill',
      // A press on the pill's glyph or padding types in the box.
      { onpointerdown: (e: PointerEvent) => e.target === e.currentTarget && (e.preventDefault(), search.focus()) },
      el('span.glyph', { html: icon('search'), onpointerdown: (e: PointerEvent) => (e.preventDefault(), search.focus()) }),
      search,
      // Its own label: a click on the words toggles the box, which they name.
      el('label.inside', { title: 'Look for the text inside files instead of in names' }, inside, 'Inside files'),
    ),
    el(
      'div.top-actions',
      null,
      el('span.undo-group', null, topButton('edit.undo', 'undo'), undoMenuButton()),
      topButton('help.shortcuts', 'keyboard'),
      modeLabel,
    ),
  );
  Object.assign(frame, {
    root,
    search,
    inside,
    modeSwitch,
    commandBar: el('nav.commandbar', { 'aria-label': 'Commands' }),
    sidebar: el('aside.sidebar.panel', { 'aria-label': 'Places' }),
    panes: el('div.panes'),
    preview: el('aside.preview.panel', { 'aria-label': 'Preview' }),
    cmdLine: el('div.cmdline'),
    fkeys: el('div.fkeys'),
    status: el('footer.statusbar'),
  });
  // Labels go when the bar is narrow for the zoom (icons and tooltips stay).
  new ResizeObserver(fitCommandBar).observe(frame.commandBar!);
  root.replaceChildren(
    top,
    frame.commandBar!,
    el('div.mainrow', null, frame.sidebar, frame.panes, frame.preview),
    frame.cmdLine!,
    frame.fkeys!,
    frame.status!,
  );
  renderLook();
}

// The Undo menu beside the top bar's Undo: the newest change, or any
// change from the history.
function undoMenuButton(): HTMLElement | null {
  const ids = ['edit.undo', 'edit.undoHistory'].filter((id) => commands.get(id) !== undefined);
  if (!ids.includes('edit.undoHistory')) return null;
  const button = el('button.icon-btn.undo-menu', {
    type: 'button',
    html: icon('caret'),
    title: 'Undo menu',
    'aria-label': 'Undo menu',
    'aria-haspopup': 'menu',
    onclick: () => {
      const r = button.getBoundingClientRect();
      const c = contextNow();
      showMenu(
        r.left,
        r.bottom + 4,
        ids.map((id) => ({
          label: commands.menuLabel(id, c),
          icon: commands.icon(id, c) as IconName | undefined,
          key: keyHintOf(id) ?? undefined,
          action: () => commands.run(id, contextNow()),
        })),
      );
    },
  });
  return button;
}

function fitCommandBar(): void {
  const bar = frame.commandBar;
  if (bar) bar.classList.toggle('compact', bar.clientWidth / page.settings.zoom < COMPACT_BAR_PX);
}

/**
 * The page-wide look: the zoom variable, the mode class and switch, and the
 * preview region (empty and hidden while no preview is built).
 */
export function renderLook(): void {
  if (page.panes.length > 0) {
    const c = contextNow();
    for (const [node, id] of titled) {
      node.title = commands.tooltip(id, c);
      if (node.tagName === 'BUTTON') node.setAttribute('aria-label', commands.label(id, c));
    }
  }
  document.documentElement.style.setProperty('--zoom', String(page.settings.zoom));
  fitDateColumn();
  fitCommandBar();
  document.body.classList.toggle('advanced', page.settings.advanced);
  if (frame.modeSwitch) frame.modeSwitch.checked = page.settings.advanced;
  if (frame.preview) frame.preview.hidden = !(commands.get('view.preview') !== undefined && page.settings.preview);
}

// The top box shows the active tab's quick filter (nothing on a search).
function renderSearchBox(): void {
  const box = frame.search;
  if (!box || page.panes.length === 0) return;
  const tab = activeTab();
  const text = tab.loc.kind === 'search' ? '' : tab.quick;
  if (box.value !== text) box.value = text;
}

/** The first-run dialog; any way of closing it marks it seen. */
export async function showWelcome(): Promise<void> {
  if (page.settings.seenWelcome) return;
  const body = el(
    'div.welcome',
    null,
    el('span.welcome-logo', { html: LOGO }),
    el('h3', null, wordsFor(page.platform).welcome),
    el(
      'p',
      null,
      'It starts simple: your folders on the left, a preview on the right. Drag files where you want them, and every move, rename and delete can be undone with Ctrl+Z.',
    ),
    el(
      'p',
      null,
      el('b', null, 'Want more? '),
      'Press F10 or flip the Advanced switch for dual panes, tabs, the F-key bar, folder compare, multi-rename, checksums and a command line.',
    ),
  );
  const choice = await showDialog('Tessel', body, [
    { label: 'Start in Advanced', value: 'advanced' },
    { label: "Let's go", value: 'go', primary: true },
  ]).done;
  page.settings.seenWelcome = true;
  if (choice === 'advanced') setAdvanced(true);
  saveSettings();
}

const REFRESH_GAP_MS = 1500;
let lastFocusRefresh = -Infinity;

/**
 * Reloads the panes when the window regains focus, at most once per 1.5 s;
 * the drives are looked at then and every few seconds.
 */
export function installRefreshOnFocus(): void {
  scheduleDrives();
  window.addEventListener('focus', () => {
    const now = performance.now();
    if (now - lastFocusRefresh <= REFRESH_GAP_MS) return;
    lastFocusRefresh = now;
    refreshAll();
    void refreshDrives();
  });
}

export function installFrame(): void {
  // The engine's own context menu (Back, Reload, …) never shows in the page:
  // the page draws its menus itself.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  // The date column is measured again once the page's fonts are in.
  void document.fonts?.ready.then(fitDateColumn);
  subscribe('commands', renderLook);
  subscribe('search', renderSearchBox);
}
