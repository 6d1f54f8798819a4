// A folder's changes on disk applied to the tab that shows it, in place: the
// rows removed go, the rows changed are replaced, new rows land where the
// sort puts them, and the selection, focus and anchor stay on the same
// entries (a removed focused row hands the focus to its neighbour). Pure.
import type { Entry } from '../backend/types';
import { compareRows } from '../lib/sort';
import { matchesFilter } from '../lib/wildcard';
import { deriveRows, type Row, type RowSource } from './rows';

/** What a `folder` event carries for the folder a tab shows. */
export interface FolderBatch {
  changed: readonly Entry[];
  removed: readonly string[];
}

/** What merging needs of a tab. */
export interface LiveTarget extends RowSource {
  sel: Set<string>;
  anchor: number;
}

const SAME_FIELDS = ['name', 'is_dir', 'size', 'modified', 'created', 'hidden', 'system', 'readonly', 'is_link', 'ext', 'broken_link'] as const;

const sameEntry = (a: Entry, b: Entry): boolean => SAME_FIELDS.every((k) => a[k] === b[k]);

/** Whether a row passes the tab's filters (the file filter never hides folders). */
function shows(tab: Pick<RowSource, 'quick' | 'filter'>, r: Row): boolean {
  if (tab.quick !== '' && !matchesFilter(tab.quick, r.name)) return false;
  return tab.filter === '' || r.is_dir || matchesFilter(tab.filter, r.name);
}

/** The index at which `row` goes in the sorted `rows`: after every row it does not precede. */
function placeOf(tab: RowSource, rows: readonly Row[], row: Row): number {
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (compareRows(rows[mid], row, tab.sort, tab.desc, tab.sizes) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The sorted `rows` with `placed` put where the sort puts them, in one pass:
 * the few new rows are sorted and each one's place found by halving, so a
 * burst into a long list costs a copy of the list, never a sort of it.
 */
function mergeSorted(tab: RowSource, rows: readonly Row[], placed: Row[]): Row[] {
  if (placed.length === 0) return rows as Row[];
  placed.sort((a, b) => compareRows(a, b, tab.sort, tab.desc, tab.sizes));
  const out: Row[] = new Array(rows.length + placed.length);
  let from = 0;
  let o = 0;
  for (const r of placed) {
    const at = placeOf(tab, rows, r);
    while (from < at) out[o++] = rows[from++];
    out[o++] = r;
  }
  while (from < rows.length) out[o++] = rows[from++];
  return out;
}

/**
 * Applies a batch to the tab's loaded rows and shown rows. Hidden entries
 * come only when `showHidden`. Answers false, touching nothing, when the
 * batch changes nothing the tab holds (a change it already loaded).
 */
export function mergeBatch(tab: LiveTarget, batch: FolderBatch, showHidden: boolean): boolean {
  const touched = new Set<string>(batch.removed);
  for (const e of batch.changed) touched.add(e.path);
  const incoming: Row[] = batch.changed.filter((e) => showHidden || !e.hidden);
  const held = new Map<string, Row>();
  for (const r of tab.all) if (touched.has(r.path)) held.set(r.path, r);
  const arriving = new Set(incoming.map((r) => r.path));
  const differs =
    [...held.keys()].some((p) => !arriving.has(p)) || incoming.some((r) => !held.has(r.path) || !sameEntry(held.get(r.path)!, r));
  if (!differs) return false;

  const oldRows = tab.rows;
  const focusPath = oldRows[tab.focus]?.path;
  const anchorPath = oldRows[tab.anchor]?.path;

  tab.all = tab.all.filter((r) => !touched.has(r.path)).concat(incoming);
  // The list was sorted for the loaded rows it no longer has.
  tab.presorted = null;
  if (tab.loc.kind === 'pc') deriveRows(tab);
  else tab.rows = mergeSorted(tab, oldRows.filter((r) => !touched.has(r.path)), incoming.filter((r) => shows(tab, r)));

  for (const p of touched) if (!arriving.has(p)) tab.sel.delete(p);
  const indexOf = (path: string | undefined): number => (path === undefined ? -1 : tab.rows.findIndex((r) => r.path === path));
  let focus = indexOf(focusPath);
  if (focus < 0 && focusPath !== undefined) {
    // The focused row went: its next neighbour that stayed, else the one before.
    const stays = (r: Row) => !touched.has(r.path) || arriving.has(r.path);
    let near: string | undefined;
    for (let i = tab.focus + 1; i < oldRows.length && near === undefined; i++) if (stays(oldRows[i])) near = oldRows[i].path;
    for (let i = tab.focus - 1; i >= 0 && near === undefined; i--) if (stays(oldRows[i])) near = oldRows[i].path;
    focus = indexOf(near);
  }
  tab.focus = Math.max(0, Math.min(focus < 0 ? tab.focus : focus, tab.rows.length - 1));
  const anchor = indexOf(anchorPath);
  tab.anchor = anchor < 0 ? tab.focus : anchor;
  return true;
}
