// How the page shows things: view, sort, hidden files, zoom, Simple and
// Advanced mode, favorites, folder sizes. Each changes state and settings
// and names the regions to redraw.
import { folderSize } from './backend/commands';
import { baseName, samePath } from './lib/paths';
import { chooseSort, type SortKey } from './lib/sort';
import { deriveRows, rowIndexWhere, type Row } from './model/rows';
import { toggledFavorites, zoomAfter, type View } from './model/settings';
import { invalidate } from './model/store';
import { openDir, refreshAll, setDual } from './navigation';
import { showToast } from './notice';
import { activePane, activeTab, currentDir, page, saveSettings, type Pane, type Tab } from './state';

const redrawPanes = (): void => page.panes.forEach((p) => invalidate('pane', p.index));

/** The view of the active tab, also given to new tabs. */
export function setView(view: View): void {
  const pane = activePane();
  activeTab(pane).view = view;
  page.settings.view = view;
  invalidate('pane', pane.index);
  invalidate('commands');
  saveSettings();
}

/** Choosing a column: the same one flips the direction. Not saved. */
export function sortBy(pane: Pane, key: SortKey): void {
  const tab = activeTab(pane);
  Object.assign(tab, chooseSort(tab.sort, tab.desc, key));
  reorder(tab, pane);
  invalidate('pane', pane.index);
}

// Puts the rows in the tab's order again. The focus stays on its file
// wherever the new order puts it (scrolled into view), so the outline
// always marks the row the keys act on.
function reorder(tab: Tab, pane: Pane): void {
  const focused = tab.rows[tab.focus]?.path;
  deriveRows(tab);
  const index = focused === undefined ? -1 : rowIndexWhere(tab, (r) => r.path === focused);
  if (index >= 0 && index !== tab.focus) {
    tab.focus = index;
    if (activeTab(pane) === tab) pane.scrollTo = 'focus';
  }
}

/** Shows or hides hidden and system files everywhere. */
export function toggleHidden(): void {
  page.settings.hidden = !page.settings.hidden;
  showToast(page.settings.hidden ? 'Showing hidden and system files' : 'Hiding hidden and system files');
  refreshAll();
  invalidate('commands');
  invalidate('status');
  saveSettings();
}

/** Sets the zoom of the whole page. */
export function zoomStep(direction: 1 | -1 | 0): void {
  page.settings.zoom = zoomAfter(page.settings.zoom, direction);
  invalidate('commands');
  redrawPanes();
  saveSettings();
}

/** Switches between Simple and Advanced mode; dual panes follow. */
export function setAdvanced(on: boolean): void {
  page.settings.advanced = on;
  invalidate('commands');
  setDual(on);
  redrawPanes();
  invalidate('prompt');
  invalidate('status');
  showToast(
    on
      ? 'Advanced: dual panes, tabs, F-keys and a command line. F10 goes back to Simple.'
      : 'Simple mode. F10 brings Advanced back.',
  );
  saveSettings();
}

const HINTED_FAVORITES = 9;

/** A folder's label in the sidebar and notices: its name, or the whole path for a root. */
export const folderLabel = (path: string): string => baseName(path) || path;

export const isFavorite = (path: string): boolean => page.settings.favorites.some((f) => samePath(f, path));

/** Adds a folder to the favorites, or removes it when it is one already. */
export function toggleFavorite(path: string | null = currentDir()): void {
  if (path === null || path === '') return;
  const name = folderLabel(path);
  const { list, added } = toggledFavorites(page.settings.favorites, path, samePath);
  page.settings.favorites = list;
  showToast(added ? `Added ${name} to favorites (Ctrl+${Math.min(list.length, HINTED_FAVORITES)})` : `Removed ${name} from favorites`);
  saveSettings();
  invalidate('sidebar');
  invalidate('pane', page.active);
}

/** Opens favorite number n (from 0) in the active pane; nothing if there is none. */
export function openFavorite(n: number): void {
  const path = page.settings.favorites[n];
  if (typeof path === 'string') void openDir(path, activePane());
}

/** Calculates folder sizes one after another; failures leave the size blank. */
export async function calcFolderSizes(rows: Row[], pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  for (const row of rows) {
    if (!row.is_dir || row.inArchive !== undefined || row.drive) continue;
    tab.sizes.set(row.path, -2);
    invalidate('list', pane.index);
    try {
      const result = await folderSize(row.path);
      if (typeof result.bytes === 'number') tab.sizes.set(row.path, result.bytes);
      else tab.sizes.delete(row.path);
    } catch {
      tab.sizes.delete(row.path);
    }
    invalidate('list', pane.index);
    invalidate('status');
  }
  if (tab.sort === 'size') {
    reorder(tab, pane);
    invalidate('list', pane.index);
  }
}
