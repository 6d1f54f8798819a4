// The selection rules as functions of state: which rows are selected, which
// has the focus and where a Shift range starts, after a pointer press or a
// key. Pure: the caller applies the answer and redraws.

/** The selection of one tab. */
export interface SelState {
  rows: readonly { path: string; name: string }[];
  sel: Set<string>;
  focus: number;
  anchor: number;
}

/** A new selection, focus and anchor. */
export interface SelChange {
  sel: Set<string>;
  focus: number;
  anchor: number;
}

export interface Press {
  button: number;
  ctrl: boolean;
  shift: boolean;
}

/** The list's geometry as last drawn: rows per line and lines per page. */
export interface Geometry {
  perLine: number;
  pageLines: number;
  tiles: boolean;
}

export type Step = 'up' | 'down' | 'left' | 'right' | 'pageUp' | 'pageDown' | 'home' | 'end';

/** The paths of rows a … b (either order), clamped to the rows that exist. */
export function rangePaths(s: SelState, a: number, b: number): string[] {
  const last = s.rows.length - 1;
  const lo = Math.max(0, Math.min(a, b, last));
  const hi = Math.min(Math.max(a, b), last);
  return s.rows.slice(lo, hi + 1).map((r) => r.path);
}

/**
 * A pointer press on row `index` (-1: empty space). Answers the change (null:
 * nothing changes) and whether a release without a drag should leave the
 * pressed row selected alone (a plain press on a row of a multi-selection).
 */
export function pressRule(s: SelState, index: number, p: Press): { change: SelChange | null; collapse: boolean } {
  const row = index >= 0 ? s.rows[index] : undefined;
  if (!row) {
    const clear = p.button === 0 && !p.ctrl && !p.shift && s.sel.size > 0;
    return { change: clear ? { sel: new Set(), focus: s.focus, anchor: s.anchor } : null, collapse: false };
  }
  // A middle press opens a folder in a new tab and changes nothing here.
  if (p.button === 1) return { change: null, collapse: false };
  const wasSelected = s.sel.has(row.path);
  if (p.button === 2 && wasSelected) return { change: { sel: s.sel, focus: index, anchor: s.anchor }, collapse: false };
  let sel = s.sel;
  let anchor = s.anchor;
  if (p.shift) {
    const range = rangePaths(s, s.anchor, index);
    sel = p.ctrl ? new Set([...s.sel, ...range]) : new Set(range);
  } else if (p.ctrl) {
    sel = new Set(s.sel);
    if (wasSelected) sel.delete(row.path);
    else sel.add(row.path);
    anchor = index;
  } else if (!wasSelected || p.button === 2) {
    sel = new Set([row.path]);
    anchor = index;
  }
  const collapse = p.button === 0 && !p.ctrl && !p.shift && wasSelected;
  return { change: { sel, focus: index, anchor }, collapse };
}

/** The focus moved to `index`: Shift selects the range from the anchor, Ctrl leaves the selection. */
export function moveRule(s: SelState, index: number, shift: boolean, ctrl: boolean): SelChange | null {
  if (s.rows.length === 0) return null;
  const i = Math.max(0, Math.min(index, s.rows.length - 1));
  if (shift) return { sel: new Set(rangePaths(s, s.anchor, i)), focus: i, anchor: s.anchor };
  if (!ctrl) return { sel: new Set([s.rows[i].path]), focus: i, anchor: i };
  return { sel: s.sel, focus: i, anchor: s.anchor };
}

/** The row a key step leads to from the focus; null where the step means nothing (left and right outside the grid). */
export function stepTarget(s: Pick<SelState, 'focus' | 'rows'>, step: Step, g: Geometry): number | null {
  const pageStep = Math.max(1, g.pageLines - 1) * g.perLine;
  switch (step) {
    case 'down':
      return s.focus + g.perLine;
    case 'up':
      return s.focus - g.perLine;
    case 'right':
      return g.tiles ? s.focus + 1 : null;
    case 'left':
      return g.tiles ? s.focus - 1 : null;
    case 'pageDown':
      return s.focus + pageStep;
    case 'pageUp':
      return s.focus - pageStep;
    case 'home':
      return 0;
    case 'end':
      return s.rows.length - 1;
  }
}

/** The focused row added to the selection, or taken out. */
export function toggledAtFocus(s: SelState): Set<string> | null {
  const row = s.rows[s.focus];
  if (!row) return null;
  const sel = new Set(s.sel);
  if (sel.has(row.path)) sel.delete(row.path);
  else sel.add(row.path);
  return sel;
}

/** The selected rows among the visible ones, in list order (the focused row alone does not count). */
export function visibleSelection<R extends { path: string }>(s: { rows: readonly R[]; sel: Set<string> }): R[] {
  // Asked after every load: with nothing selected, 100,000 rows need not be walked.
  if (s.sel.size === 0) return [];
  return s.rows.filter((r) => s.sel.has(r.path));
}

/**
 * Type-to-jump: the first row from the focus on (the next row for a fresh
 * letter, i.e. a one-letter buffer), wrapping around, whose name begins with
 * the buffer; null when none does.
 */
export function jumpTarget(s: Pick<SelState, 'rows' | 'focus'>, buffer: string): number | null {
  const n = s.rows.length;
  const start = buffer.length === 1 ? s.focus + 1 : s.focus;
  for (let k = 0; k < n; k++) {
    const i = (start + k) % n;
    if (s.rows[i].name.toLowerCase().startsWith(buffer)) return i;
  }
  return null;
}
