// The frame of the window: top bar, command bar, the main row (sidebar,
// panes, preview), the command line, the F-key bar and the status bar; the
// Simple and Advanced modes, zoom and the welcome dialog.
import { undo } from './backend/commands';
import { messageOf } from './backend/transport';
import { showDialog, showError, showToast } from './dialogs';
import { el } from './dom';
import { icon, LOGO } from './icons';
import { deriveRows, renderInfo, renderList, setTopSearchClearer } from './list';
import { refreshAll, renderPane, setDual, setPanesContainer, topSearch } from './panes';
import { activePane, activeTab, currentDir, hooks, page, saveSettings, ZOOM_MAX, ZOOM_MIN } from './state';

/** The regions of the frame; later areas fill the empty ones. */
export const frame = {
  root: null as HTMLElement | null,
  search: null as HTMLInputElement | null,
  inside: null as HTMLInputElement | null,
  modeSwitch: null as HTMLInputElement | null,
  commandBar: null as HTMLElement | null,
  sidebar: null as HTMLElement | null,
  panes: null as HTMLElement | null,
  preview: null as HTMLElement | null,
  cmdLine: null as HTMLElement | null,
  fkeys: null as HTMLElement | null,
  status: null as HTMLElement | null,
};

/** Builds the regions top to bottom and wires the top bar. */
export function buildFrame(root: HTMLElement): void {
  const search = el('input.search-box', {
    type: 'search',
    placeholder: 'Filter this folder · Enter searches all subfolders',
    'aria-label': 'Search',
    spellcheck: false,
  });
  const inside = el('input', { type: 'checkbox' });
  const modeSwitch = el('input', { type: 'checkbox', role: 'switch', checked: page.settings.advanced });
  search.addEventListener('input', () => applyTopSearch(search.value));
  search.addEventListener('keydown', (e) => {
    e.stopPropagation();
    const list = activePane().listEl;
    if (e.key === 'Enter') {
      e.preventDefault();
      const dir = currentDir();
      if (dir !== null && search.value.trim() !== '') hooks.startSearch?.(dir, search.value, inside.checked);
      list.focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      search.value = '';
      applyTopSearch('');
      list.focus();
    } else if (e.key === 'ArrowDown') {
      e.preventDefault();
      list.focus();
    }
  });
  modeSwitch.addEventListener('change', () => setAdvanced(modeSwitch.checked));
  topSearch.get = () => search.value;
  topSearch.set = (text) => (search.value = text);
  setTopSearchClearer(() => (search.value = ''));

  const top = el(
    'header.topbar',
    null,
    el('div.brand', null, el('span.brand-logo', { html: LOGO }), el('span.brand-name', null, 'Tessel')),
    el(
      'label.search-pill',
      null,
      el('span.glyph', { html: icon('search') }),
      search,
      el('span.inside', { title: 'Look for the text inside files instead of in names' }, inside, 'Inside files'),
    ),
    el(
      'div.top-actions',
      null,
      el('button.icon-btn', { type: 'button', title: 'Undo (Ctrl+Z)', 'aria-label': 'Undo', html: icon('undo'), onclick: () => undoNewest() }),
      el('button.icon-btn', {
        type: 'button',
        title: 'Keyboard shortcuts (F1)',
        'aria-label': 'Keyboard shortcuts',
        html: icon('keyboard'),
        onclick: () => hooks.showShortcuts?.(),
      }),
      el('label.mode-switch', { title: 'Simple / Advanced (F10)' }, modeSwitch, el('span.track'), 'Advanced'),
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
  setPanesContainer(frame.panes!);
  frame.preview!.hidden = !page.settings.preview;
  root.replaceChildren(
    top,
    frame.commandBar!,
    el('div.mainrow', null, frame.sidebar, frame.panes, frame.preview),
    frame.cmdLine!,
    frame.fkeys!,
    frame.status!,
  );
}

function applyTopSearch(text: string): void {
  const pane = activePane();
  const tab = activeTab(pane);
  if (tab.loc.kind === 'search') return;
  tab.quick = text;
  deriveRows(tab);
  renderList(pane);
  renderInfo(pane);
  hooks.renderStatusBar();
}

// The top bar's Undo: the newest journal entry, its message as a notice.
function undoNewest(): void {
  if (hooks.undoNewest) return hooks.undoNewest();
  undo(null)
    .then((message) => showToast(message))
    .catch((err) => showError(messageOf(err)))
    .finally(() => refreshAll());
}

/** Switches between Simple and Advanced mode; dual panes follow. */
export function setAdvanced(on: boolean): void {
  page.settings.advanced = on;
  document.body.classList.toggle('advanced', on);
  if (frame.modeSwitch) frame.modeSwitch.checked = on;
  setDual(on);
  for (const pane of page.panes) renderPane(pane);
  hooks.renderCommandBar();
  hooks.renderPrompt();
  hooks.renderStatusBar();
  showToast(
    on
      ? 'Advanced: dual panes, tabs, F-keys and a command line. F10 goes back to Simple.'
      : 'Simple mode. F10 brings Advanced back.',
  );
  saveSettings();
}

/** Sets the page's scale variable. */
export function applyScale(): void {
  document.documentElement.style.setProperty('--zoom', String(page.settings.zoom));
}

/** Applies the zoom setting to the whole page. */
export function applyZoom(): void {
  applyScale();
  for (const pane of page.panes) renderPane(pane);
  saveSettings();
}

/** One zoom step: +1 larger, -1 smaller, 0 back to 1; between 0.8 and 1.6. */
export function zoomStep(direction: 1 | -1 | 0): void {
  const z = page.settings.zoom;
  const round = (v: number) => Math.round(v * 100) / 100;
  if (direction > 0) page.settings.zoom = Math.min(ZOOM_MAX, round(z + 0.1));
  else if (direction < 0) page.settings.zoom = Math.max(ZOOM_MIN, round(z - 0.1));
  else page.settings.zoom = 1;
  applyZoom();
}

/** The first-run dialog; any way of closing it marks it seen. */
export async function showWelcome(): Promise<void> {
  if (page.settings.seenWelcome) return;
  const body = el(
    'div.welcome',
    null,
    el('span.welcome-logo', { html: LOGO }),
    el('h3', null, 'Welcome to Tessel for Windows'),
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

/** Reloads the panes when the window regains focus, at most once per 1.5 s. */
export function installRefreshOnFocus(): void {
  window.addEventListener('focus', () => {
    const now = performance.now();
    if (now - lastFocusRefresh <= REFRESH_GAP_MS) return;
    lastFocusRefresh = now;
    refreshAll();
  });
}
