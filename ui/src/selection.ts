// What the list needs of selection: selecting a row by path, the selected
// and focused rows, and a plain press on a row. Ranges, toggles and the
// selection keys build on these.
import { refreshRowMarks, renderList, scrollToFocus } from './list';
import { samePath } from './lib/paths';
import { activePane, activeTab, hooks, type Pane, type Row } from './state';

/** Selects and focuses the row with this path, if the list shows it. */
export function selectPath(pane: Pane, path: string): boolean {
  const tab = activeTab(pane);
  const index = tab.rows.findIndex((r) => r.path === path || samePath(r.path, path));
  if (index < 0) return false;
  tab.sel = new Set([tab.rows[index].path]);
  tab.focus = index;
  tab.anchor = index;
  scrollToFocus(pane);
  renderList(pane);
  hooks.renderPreview();
  hooks.renderStatusBar();
  return true;
}

export function selectedEntries(pane: Pane = activePane()): Row[] {
  const tab = activeTab(pane);
  return tab.rows.filter((r) => tab.sel.has(r.path));
}

export function selectedPaths(pane: Pane = activePane()): string[] {
  return selectedEntries(pane).map((r) => r.path);
}

export function focusedEntry(pane: Pane = activePane()): Row | null {
  const tab = activeTab(pane);
  return tab.rows[tab.focus] ?? null;
}

/** A plain press on a row: it alone is selected and focused, drawn in place. */
export function pressRowPlain(pane: Pane, index: number): void {
  const tab = activeTab(pane);
  const row = tab.rows[index];
  if (!row) return;
  tab.sel = new Set([row.path]);
  tab.focus = index;
  tab.anchor = index;
  refreshRowMarks(pane);
  hooks.renderPreview();
  hooks.renderStatusBar();
}
