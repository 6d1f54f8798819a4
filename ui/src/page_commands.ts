// The registry entries of the page's own parts: navigation, tabs, the
// sidebar's folder menu, selection and focus, the view, the mode, tabs and
// panes by key, and the terminal. The file operations, the search, the
// preview and the shortcuts sheet register theirs from their own folders.
import { open, terminal } from './backend/commands';
import { messageOf } from './backend/transport';
import { commands, type Ctx } from './commands/context';
import { calcFolderSizes, isFavorite, openFavorite, setAdvanced, setView, toggleFavorite, toggleHidden, zoomStep } from './display';
import { escapeList, showFilterDialog } from './filters';
import type { Step } from './model/selection';
import { wordsFor } from './model/words';
import { activatePane, closeTab, goBack, goForward, goUp, loadPane, newTab, openDir, openEntry, openTab, setDual, switchTab } from './navigation';
import { showError } from './notice';
import { viewOf } from './pane_view';
import { editPath } from './panes';
import { moveFocus, nudgeFocus, selectAll, stepFocus, toggleAndAdvance, toggleFocusedSelection } from './selection';
import { otherPane, page } from './state';

const failed = (err: unknown) => showError(messageOf(err));

const STEPS: Record<string, Step> = {
  ArrowDown: 'down',
  ArrowUp: 'up',
  ArrowRight: 'right',
  ArrowLeft: 'left',
  PageDown: 'pageDown',
  PageUp: 'pageUp',
  Home: 'home',
  End: 'end',
};

// Space: a folder in Advanced mode is selected and measured; a file opens
// in the viewer.
function spaceOnRow(c: Ctx): void {
  const row = c.tab.rows[c.tab.focus];
  if (!row) return;
  if (!row.is_dir) {
    commands.run('file.view', c);
    return;
  }
  if (!c.advanced || row.drive || row.inArchive !== undefined) return;
  toggleFocusedSelection(c.pane);
  void calcFolderSizes([row], c.pane);
}

// The folder a folder command acts on: the menu's folder, else the tab's.
const folderOf = (c: Ctx): string | null => c.target ?? c.dir;

const focusedRow = (c: Ctx) => c.tab.rows[c.tab.focus];

export function definePageCommands(): void {
  commands.define(
    // Navigation
    { id: 'nav.back', label: 'Back', icon: 'back', enabled: (c) => c.tab.back.length > 0, run: (c) => goBack(c.pane) },
    { id: 'nav.forward', label: 'Forward', icon: 'fwd', enabled: (c) => c.tab.fwd.length > 0, run: (c) => goForward(c.pane) },
    { id: 'nav.up', label: 'Up', icon: 'up', enabled: (c) => c.tab.loc.kind !== 'pc', run: (c) => goUp(c.pane) },
    { id: 'nav.refresh', label: 'Refresh', icon: 'refresh', run: (c) => void loadPane(c.pane, true) },
    { id: 'path.edit', label: 'Type a path', title: 'Click empty space to type a path', run: (c) => editPath(c.pane) },
    // Tabs
    { id: 'tab.new', label: 'New tab', icon: 'plus', run: (c) => newTab(c.pane) },
    { id: 'tab.close', label: 'Close tab', icon: 'close', enabled: (c) => c.pane.tabs.length > 1, run: (c) => closeTab(c.pane) },
    // Folders (the sidebar's menu)
    { id: 'folder.open', label: 'Open', enabled: (c) => folderOf(c) !== null, run: (c) => void openDir(folderOf(c)!, c.pane) },
    {
      id: 'folder.openInNewTab',
      label: 'Open in new tab',
      enabled: (c) => folderOf(c) !== null,
      run: (c) => void openTab(c.pane, { kind: 'dir', path: folderOf(c)! }),
    },
    {
      id: 'folder.openInOtherPane',
      label: 'Open in other pane',
      enabled: (c) => folderOf(c) !== null && otherPane() !== null,
      run: (c) => void openDir(folderOf(c)!, otherPane()!),
    },
    {
      id: 'favorites.toggle',
      label: (c) => (folderOf(c) !== null && isFavorite(folderOf(c)!) ? 'Remove from favorites' : 'Add to favorites'),
      icon: 'star',
      enabled: (c) => folderOf(c) !== null,
      checked: (c) => folderOf(c) !== null && isFavorite(folderOf(c)!),
      run: (c) => toggleFavorite(folderOf(c)),
    },
    ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => ({ id: `favorites.open${n}`, label: `Open favorite ${n}`, run: () => openFavorite(n - 1) })),
    {
      id: 'folder.openInFileManager',
      label: (c) => wordsFor(folderOf(c) !== null ? { path: folderOf(c)! } : page.platform).openInFileManager,
      enabled: (c) => folderOf(c) !== null,
      run: (c) => void open(folderOf(c)!).catch(failed),
    },
    // Selection and focus
    { id: 'select.all', label: 'Select all', run: (c) => selectAll(c.pane) },
    { id: 'select.toggleFocused', label: 'Select or deselect the focused item', run: (c) => toggleFocusedSelection(c.pane) },
    { id: 'select.toggleAndAdvance', label: 'Select or deselect and move down', run: (c) => toggleAndAdvance(c.pane) },
    { id: 'focus.first', label: 'Focus the first item', run: (c) => moveFocus(c.pane, 0, c.chord?.shift === true, true) },
    { id: 'focus.last', label: 'Focus the last item', run: (c) => moveFocus(c.pane, c.tab.rows.length - 1, c.chord?.shift === true, true) },
    { id: 'focus.nudgeUp', label: 'Move the focus up', run: (c) => nudgeFocus(c.pane, -1) },
    { id: 'focus.nudgeDown', label: 'Move the focus down', run: (c) => nudgeFocus(c.pane, 1) },
    ...Object.entries(STEPS).map(([key, step]) => ({
      id: `focus.${key}`,
      label: `Move ${step}`,
      // Arrow Left and Right outside the grid are left to the browser.
      run: (c: Ctx) => (stepFocus(c.pane, step, c.chord?.shift === true) ? undefined : false),
    })),
    { id: 'list.escape', label: 'Clear the filter or the selection', run: (c) => escapeList(c.pane) },
    { id: 'row.space', label: 'View the file or measure the folder', run: spaceOnRow },
    { id: 'filter.dialog', label: 'Filter', menu: 'Filter…', icon: 'filter', run: (c) => void showFilterDialog(c.pane) },
    // View
    { id: 'view.details', label: 'Details', icon: 'list', checked: (c) => c.tab.view === 'details', run: () => setView('details') },
    { id: 'view.grid', label: 'Thumbnails', icon: 'grid', checked: (c) => c.tab.view === 'grid', run: () => setView('grid') },
    {
      id: 'view.hidden',
      label: 'Show hidden files',
      icon: () => (page.settings.hidden ? 'eye' : 'eyeOff'),
      checked: () => page.settings.hidden,
      run: () => toggleHidden(),
    },
    {
      id: 'view.dual',
      label: 'Dual pane',
      icon: 'split',
      advanced: true,
      checked: () => page.settings.dual,
      run: () => setDual(!page.settings.dual),
    },
    { id: 'view.zoomIn', label: 'Zoom in', run: () => zoomStep(1) },
    { id: 'view.zoomOut', label: 'Zoom out', run: () => zoomStep(-1) },
    { id: 'view.zoomReset', label: 'Reset zoom', run: () => zoomStep(0) },
    { id: 'mode.toggle', label: 'Simple / Advanced', run: () => setAdvanced(!page.settings.advanced) },
    // Tools
    {
      id: 'tools.terminal',
      label: 'Terminal',
      icon: 'terminal',
      title: 'Open a terminal here',
      menu: 'Open terminal here',
      advanced: true,
      enabled: (c) => c.dir !== null,
      run: (c) => void terminal(c.dir!).catch(failed),
    },
    // Tabs and panes by key
    { id: 'tab.next', label: 'Next tab', run: (c) => switchTab(c.pane, c.pane.active + 1) },
    { id: 'tab.previous', label: 'Previous tab', run: (c) => switchTab(c.pane, c.pane.active - 1) },
    {
      id: 'pane.switch',
      label: 'Switch pane',
      // With one pane, Tab moves the keyboard focus as usual.
      run: (c) => {
        if (!page.settings.dual) return false;
        const other = page.panes[1 - c.pane.index];
        activatePane(other.index);
        viewOf(other).listEl.focus();
      },
    },
    // The focused row
    {
      // F3: a folder opens; a file opens in the viewer once the viewer is built.
      id: 'row.viewOrOpen',
      label: 'View',
      run: (c) => {
        const row = focusedRow(c);
        if (!row) return;
        if (row.is_dir) void openEntry(row, c.pane);
        else commands.run('file.view', c);
      },
    },
    {
      id: 'view.folderSizes',
      label: 'Calculate folder sizes',
      enabled: (c) => c.dir !== null,
      run: (c) => void calcFolderSizes(c.tab.rows.filter((r) => r.is_dir && r.inArchive === undefined), c.pane),
    },
    // The F-key bar's F10: always to Simple mode (the key toggles).
    { id: 'mode.simple', label: 'Simple', run: () => setAdvanced(false) },
  );
}
