// Selection: each tab's selected paths, focused row and anchor; the pointer
// and key rules that change them; what commands act on; type-to-jump.
import { listMetrics, refreshRowMarks, renderList, scrollToFocus } from './list';
import { samePath } from './lib/paths';
import { activePane, activeTab, hooks, page, type Pane, type Row, type Tab } from './state';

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

/** The selected rows among the visible ones (the focused row alone does not count). */
export function visibleSelection(tab: Tab): Row[] {
  // The status bar and the preview ask after every load: with nothing
  // selected, a folder of 100,000 rows need not be walked.
  if (tab.sel.size === 0) return [];
  return tab.rows.filter((r) => tab.sel.has(r.path));
}

// The preview and status bar follow the active pane's selection.
function selectionChanged(pane: Pane): void {
  if (pane.index !== page.active) return;
  hooks.renderPreview();
  hooks.renderStatusBar();
}

// The paths of rows lo … hi, the range clamped to the rows that exist.
function rangePaths(tab: Tab, a: number, b: number): string[] {
  const last = tab.rows.length - 1;
  const lo = Math.max(0, Math.min(a, b, last));
  const hi = Math.min(Math.max(a, b), last);
  return tab.rows.slice(lo, hi + 1).map((r) => r.path);
}

// ---------------------------------------------------------------------------
// Pointer

const DRAG_THRESHOLD_PX = 6;

/**
 * A pointer press on a list: on a row (index ≥ 0) or on empty space
 * (index -1). Returns true: the press is handled here.
 */
export function pressRow(pane: Pane, index: number, e: PointerEvent): boolean {
  if (page.renaming) return true;
  pane.listEl.focus({ preventScroll: true });
  const tab = activeTab(pane);
  const row = index >= 0 ? tab.rows[index] : undefined;
  const ctrl = e.ctrlKey || e.metaKey;
  if (!row) {
    if (e.button === 0 && !ctrl && !e.shiftKey && tab.sel.size > 0) {
      tab.sel = new Set();
      refreshRowMarks(pane);
      selectionChanged(pane);
    }
    return true;
  }
  // A middle press opens a folder in a new tab (done by the pane) and does nothing else.
  if (e.button === 1) return true;
  const wasSelected = tab.sel.has(row.path);
  if (e.button === 2 && wasSelected) {
    tab.focus = index;
    refreshRowMarks(pane);
    return true;
  }
  if (e.shiftKey) {
    const range = rangePaths(tab, tab.anchor, index);
    tab.sel = ctrl ? new Set([...tab.sel, ...range]) : new Set(range);
  } else if (ctrl) {
    if (wasSelected) tab.sel.delete(row.path);
    else tab.sel.add(row.path);
    tab.anchor = index;
  } else if (!wasSelected || e.button === 2) {
    tab.sel = new Set([row.path]);
    tab.anchor = index;
  }
  tab.focus = index;
  // The rows are updated in place: replacing the pressed element would lose
  // the click and double click that follow.
  refreshRowMarks(pane);
  selectionChanged(pane);
  if (e.button === 0 && !ctrl && !e.shiftKey && wasSelected && (tab.loc.kind === 'dir' || tab.loc.kind === 'search')) {
    collapseOnRelease(pane, tab, row.path, e);
  }
  return true;
}

// A press on one row of a multi-selection that ends without a drag selects
// that row alone.
function collapseOnRelease(pane: Pane, tab: Tab, path: string, down: PointerEvent): void {
  let moved = false;
  const onMove = (e: PointerEvent): void => {
    if (Math.hypot(e.clientX - down.clientX, e.clientY - down.clientY) >= DRAG_THRESHOLD_PX) moved = true;
  };
  const onUp = (): void => {
    document.removeEventListener('pointermove', onMove, true);
    document.removeEventListener('pointerup', onUp, true);
    document.removeEventListener('pointercancel', onUp, true);
    if (moved || page.drag !== null || activeTab(pane) !== tab) return;
    if (tab.sel.size <= 1 || !tab.sel.has(path)) return;
    tab.sel = new Set([path]);
    refreshRowMarks(pane);
    selectionChanged(pane);
  };
  document.addEventListener('pointermove', onMove, true);
  document.addEventListener('pointerup', onUp, true);
  document.addEventListener('pointercancel', onUp, true);
}

/** The previous plain press, kept for callers that select a row outright. */
export function pressRowPlain(pane: Pane, index: number): void {
  const tab = activeTab(pane);
  const row = tab.rows[index];
  if (!row) return;
  tab.sel = new Set([row.path]);
  tab.focus = index;
  tab.anchor = index;
  refreshRowMarks(pane);
  selectionChanged(pane);
}

/** Plugs the pointer rules into the lists. */
export function installSelection(): void {
  hooks.pressRow = pressRow;
}

// ---------------------------------------------------------------------------
// Keys

/** Moves the focus: Shift selects the range from the anchor, Ctrl leaves the selection. */
export function moveFocus(pane: Pane, index: number, shift: boolean, ctrl: boolean): void {
  const tab = activeTab(pane);
  if (tab.rows.length === 0) return;
  const i = Math.max(0, Math.min(index, tab.rows.length - 1));
  if (shift) tab.sel = new Set(rangePaths(tab, tab.anchor, i));
  else if (!ctrl) {
    tab.sel = new Set([tab.rows[i].path]);
    tab.anchor = i;
  }
  tab.focus = i;
  scrollToFocus(pane);
  renderList(pane);
  selectionChanged(pane);
}

/** The focus one row up or down; selection and anchor stay; only the list is redrawn. */
export function nudgeFocus(pane: Pane, delta: 1 | -1): void {
  const tab = activeTab(pane);
  if (tab.rows.length === 0) return;
  tab.focus = Math.max(0, Math.min(tab.focus + delta, tab.rows.length - 1));
  scrollToFocus(pane);
  renderList(pane);
}

export type Step = 'up' | 'down' | 'left' | 'right' | 'pageUp' | 'pageDown' | 'home' | 'end';

/** The row a key step leads to from the focus. */
export function stepTarget(pane: Pane, step: Step): number | null {
  const tab = activeTab(pane);
  const m = listMetrics(pane);
  const pageStep = Math.max(1, Math.floor(pane.listEl.clientHeight / m.lineHeight) - 1) * m.perLine;
  switch (step) {
    case 'down':
      return tab.focus + m.perLine;
    case 'up':
      return tab.focus - m.perLine;
    case 'right':
      return m.tiles ? tab.focus + 1 : null;
    case 'left':
      return m.tiles ? tab.focus - 1 : null;
    case 'pageDown':
      return tab.focus + pageStep;
    case 'pageUp':
      return tab.focus - pageStep;
    case 'home':
      return 0;
    case 'end':
      return tab.rows.length - 1;
  }
}

/** The selection becomes exactly the visible rows; focus and anchor stay. */
export function selectAll(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  tab.sel = new Set(tab.rows.map((r) => r.path));
  renderList(pane);
  selectionChanged(pane);
}

/** Adds the focused row to the selection, or takes it out. */
export function toggleFocusedSelection(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  const row = tab.rows[tab.focus];
  if (!row) return;
  if (tab.sel.has(row.path)) tab.sel.delete(row.path);
  else tab.sel.add(row.path);
  renderList(pane);
  hooks.renderStatusBar();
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
  const tab = activeTab(pane);
  tab.sel = new Set();
  renderList(pane);
  selectionChanged(pane);
}

// ---------------------------------------------------------------------------
// Type-to-jump

export const JUMP_PAUSE_MS = 700;
let jumpBuffer = '';
let jumpTimer: ReturnType<typeof setTimeout> | null = null;

/**
 * One typed character: the buffer grows, and the first row from the focus on
 * (the next row for a fresh letter), wrapping around, whose name begins with
 * the buffer gets the focus.
 */
export function typeToJump(ch: string, pane: Pane = activePane()): void {
  jumpBuffer += ch.toLowerCase();
  if (jumpTimer !== null) clearTimeout(jumpTimer);
  jumpTimer = setTimeout(() => {
    jumpBuffer = '';
    jumpTimer = null;
  }, JUMP_PAUSE_MS);
  const tab = activeTab(pane);
  const n = tab.rows.length;
  if (n === 0) return;
  const start = jumpBuffer.length === 1 ? tab.focus + 1 : tab.focus;
  for (let k = 0; k < n; k++) {
    const i = (start + k) % n;
    if (tab.rows[i].name.toLowerCase().startsWith(jumpBuffer)) {
      moveFocus(pane, i, false, false);
      return;
    }
  }
}
