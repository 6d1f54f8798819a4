// Selection actions: apply the rules of model/selection to a pane's active
// tab and name the regions to redraw; what commands act on; type-to-jump.
import { samePath } from './lib/paths';
import type { Row } from './model/rows';
import { jumpTarget, moveRule, pressRule, stepTarget, toggledAtFocus, visibleSelection, type Press, type SelChange, type Step } from './model/selection';
import { invalidate } from './model/store';
import { activePane, activeTab, page, type Pane } from './state';

export { visibleSelection };

// The preview and status bar follow the active pane's selection.
function selectionChanged(pane: Pane): void {
  if (pane.index !== page.active) return;
  invalidate('preview');
  invalidate('status');
}

function apply(pane: Pane, change: SelChange): void {
  const tab = activeTab(pane);
  tab.sel = change.sel;
  tab.focus = change.focus;
  tab.anchor = change.anchor;
}

/** Selects and focuses the row with this path, if the list shows it. */
export function selectPath(pane: Pane, path: string): boolean {
  const tab = activeTab(pane);
  const index = tab.rows.findIndex((r) => r.path === path || samePath(r.path, path));
  if (index < 0) return false;
  apply(pane, { sel: new Set([tab.rows[index].path]), focus: index, anchor: index });
  pane.scrollTo = 'focus';
  invalidate('list', pane.index);
  selectionChanged(pane);
  return true;
}

/** Selects the rows with these paths that the list shows, the first one focused. */
export function selectPaths(pane: Pane, paths: readonly string[]): boolean {
  const tab = activeTab(pane);
  const wanted = (r: Row): boolean => paths.some((p) => r.path === p || samePath(r.path, p));
  const index = tab.rows.findIndex(wanted);
  if (index < 0) return false;
  const sel = new Set(tab.rows.filter(wanted).map((r) => r.path));
  apply(pane, { sel, focus: index, anchor: index });
  pane.scrollTo = 'focus';
  invalidate('list', pane.index);
  selectionChanged(pane);
  return true;
}

/**
 * What every command on the selection acts on: the selected rows among the
 * visible ones, in list order; else the focused row alone; else nothing.
 */
export function selectedEntries(pane: Pane = activePane()): Row[] {
  const tab = activeTab(pane);
  const chosen = visibleSelection(tab);
  if (chosen.length > 0) return chosen;
  const focused = tab.rows[tab.focus];
  return focused ? [focused] : [];
}

export function selectedPaths(pane: Pane = activePane()): string[] {
  return selectedEntries(pane).map((r) => r.path);
}

export function focusedEntry(pane: Pane = activePane()): Row | null {
  const tab = activeTab(pane);
  return tab.rows[tab.focus] ?? null;
}

/**
 * A pointer press on a row (index ≥ 0) or on empty space (-1). Only the
 * drawn rows' marks are redrawn: replacing the pressed element would lose the
 * click and double click that follow. Answers whether a release without a
 * drag should leave the row selected alone.
 */
export function pressRow(pane: Pane, index: number, p: Press): boolean {
  const tab = activeTab(pane);
  const row = index >= 0 ? tab.rows[index] : undefined;
  // A right press on a selected row only moves the focus.
  const focusOnly = p.button === 2 && row !== undefined && tab.sel.has(row.path);
  const { change, collapse } = pressRule(tab, index, p);
  if (change === null) return false;
  apply(pane, change);
  invalidate('marks', pane.index);
  if (!focusOnly) selectionChanged(pane);
  return collapse && (tab.loc.kind === 'dir' || tab.loc.kind === 'search');
}

/** The end of a press that asked to collapse: the row alone stays selected. */
export function collapseTo(pane: Pane, path: string): void {
  const tab = activeTab(pane);
  if (tab.sel.size <= 1 || !tab.sel.has(path)) return;
  tab.sel = new Set([path]);
  invalidate('marks', pane.index);
  selectionChanged(pane);
}

/** Moves the focus: Shift selects the range from the anchor, Ctrl leaves the selection. */
export function moveFocus(pane: Pane, index: number, shift: boolean, ctrl: boolean): void {
  const change = moveRule(activeTab(pane), index, shift, ctrl);
  if (change === null) return;
  apply(pane, change);
  pane.scrollTo = 'focus';
  invalidate('list', pane.index);
  selectionChanged(pane);
}

/** A key step (arrows, pages, Home, End); false when the step means nothing here. */
export function stepFocus(pane: Pane, step: Step, shift: boolean): boolean {
  const target = stepTarget(activeTab(pane), step, pane.geometry);
  if (target === null) return false;
  moveFocus(pane, target, shift, false);
  return true;
}

/** The focus one row up or down; selection and anchor stay; only the list is redrawn. */
export function nudgeFocus(pane: Pane, delta: 1 | -1): void {
  const tab = activeTab(pane);
  if (tab.rows.length === 0) return;
  tab.focus = Math.max(0, Math.min(tab.focus + delta, tab.rows.length - 1));
  pane.scrollTo = 'focus';
  invalidate('list', pane.index);
}

/** The selection becomes exactly the visible rows; focus and anchor stay. */
export function selectAll(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  tab.sel = new Set(tab.rows.map((r) => r.path));
  invalidate('list', pane.index);
  selectionChanged(pane);
}

/** Adds the focused row to the selection, or takes it out. */
export function toggleFocusedSelection(pane: Pane = activePane()): void {
  const sel = toggledAtFocus(activeTab(pane));
  if (sel === null) return;
  activeTab(pane).sel = sel;
  invalidate('list', pane.index);
  invalidate('status');
}

/** Insert: toggles the focused row, then moves the focus down one row. */
export function toggleAndAdvance(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  if (tab.rows.length === 0) return;
  toggleFocusedSelection(pane);
  moveFocus(pane, tab.focus + 1, false, true);
}

/** Empties the selection. */
export function clearSelection(pane: Pane = activePane()): void {
  activeTab(pane).sel = new Set();
  invalidate('list', pane.index);
  selectionChanged(pane);
}

export const JUMP_PAUSE_MS = 700;
let jumpBuffer = '';
let jumpTimer: ReturnType<typeof setTimeout> | null = null;

/** One typed character: the buffer grows (emptied 700 ms after the last one) and the next row starting with it gets the focus. */
export function typeToJump(ch: string, pane: Pane = activePane()): void {
  jumpBuffer += ch.toLowerCase();
  if (jumpTimer !== null) clearTimeout(jumpTimer);
  jumpTimer = setTimeout(() => {
    jumpBuffer = '';
    jumpTimer = null;
  }, JUMP_PAUSE_MS);
  const target = jumpTarget(activeTab(pane), jumpBuffer);
  if (target !== null) moveFocus(pane, target, false, false);
}
