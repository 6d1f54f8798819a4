// A folder's changes on disk applied to the tab that shows it, in place: the
// rows removed go, the rows changed are replaced, new rows land where the
// sort puts them, and the selection, focus and anchor stay on the same
// entries (a removed focused row hands the focus to its neighbour). Pure.
import type { Entry } from '../backend/types';
import { rowComparer } from '../lib/sort';
import { compileFilter } from '../lib/wildcard';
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

/** The test of the tab's filters (the file filter never hides folders). */
function filtersOf(tab: Pick<RowSource, 'quick' | 'filter'>): (r: Row) => boolean {
  const quick = tab.quick === '' ? null : compileFilter(tab.quick);
  const files = tab.filter === '' ? null : compileFilter(tab.filter);
  return (r) => (quick === null || quick(r.name)) && (files === null || r.is_dir || files(r.name));
}

/** The index from `lo` at which `row` goes in the sorted `rows`: after every row it does not precede. */
function placeOf(compare: (a: Row, b: Row) => number, rows: readonly Row[], row: Row, lo: number): number {
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (compare(rows[mid], row) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Up to this many rows leave a long list one by one (found by identity and
// spliced out); more leave through one filtered copy.
const SPLICE_LIMIT = 64;

/** `list` without the rows of `leaving`: the same array when few go, else a new one. */
function removeRows(list: Row[], leaving: ReadonlySet<Row>): Row[] {
  if (leaving.size === 0) return list;
  if (leaving.size > SPLICE_LIMIT) return list.filter((r) => !leaving.has(r));
  for (const r of leaving) {
    const at = list.indexOf(r);
    if (at >= 0) list.splice(at, 1);
  }
  return list;
}

/**
 * Puts `placed` into the sorted `rows`, in place, where the sort puts them:
 * the few new rows are sorted, each one's place found by halving, and the
 * list moved up once from its end, so a burst into a long list costs one
 * pass over it, never a sort of it nor a copy.
 */
function mergeInto(tab: RowSource, rows: Row[], placed: Row[]): void {
  if (placed.length === 0) return;
  const compare = rowComparer<Row>(tab.sort, tab.desc, tab.sizes);
  placed.sort(compare);
  // The rows placed are in order, so each one's place is at or after the last.
  const at: number[] = [];
  for (const r of placed) at.push(placeOf(compare, rows, r, at.length > 0 ? at[at.length - 1] : 0));
  let from = rows.length - 1;
  for (const r of placed) rows.push(r);
  let to = rows.length - 1;
  for (let j = placed.length - 1; j >= 0; j--) {
    while (from >= at[j]) rows[to--] = rows[from--];
    rows[to--] = placed[j];
  }
}

/**
 * Applies a batch to the tab's loaded rows and shown rows. Hidden entries
 * come only when `showHidden`. Answers false, touching nothing, when the
 * batch changes nothing the tab holds (a change it already loaded). The
 * tab's `all` and `rows` arrays are changed in place where that saves a
 * copy of a long list: they are the tab's own.
 */
export function mergeBatch(tab: LiveTarget, batch: FolderBatch, showHidden: boolean): boolean {
  const touched = new Set<string>(batch.removed);
  for (const e of batch.changed) touched.add(e.path);
  const incoming: Row[] = batch.changed.filter((e) => showHidden || !e.hidden);
  // The rows of the touched paths, found by name first: a listing's paths
  // are joined texts, which the engine would copy out whole to hash; its
  // names are hashed as they are.
  const names = new Set<string>(batch.changed.map((e) => e.name));
  for (const p of batch.removed) names.add(p.slice(Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\')) + 1));
  const held = new Map<string, Row>();
  for (const r of tab.all) if (names.has(r.name) && touched.has(r.path)) held.set(r.path, r);
  const arriving = new Set(incoming.map((r) => r.path));
  const differs =
    [...held.keys()].some((p) => !arriving.has(p)) || incoming.some((r) => !held.has(r.path) || !sameEntry(held.get(r.path)!, r));
  if (!differs) return false;

  const oldRows = tab.rows;
  // The rows that leave are the ones held for a touched path (a changed
  // entry comes back as its new record). Looked up by identity, which costs
  // nothing like hashing a path; a burst of new names leaves none.
  const leaving = new Set<Row>(held.values());
  const byPath = new Map(incoming.map((r) => [r.path, r]));
  // What an old row is after the batch: itself, its new record, or nothing.
  const after = (r: Row | undefined): Row | undefined => (r === undefined || !leaving.has(r) ? r : byPath.get(r.path));
  const focusRow = oldRows[tab.focus];
  let focusTo = after(focusRow);
  if (focusTo === undefined && focusRow !== undefined) {
    // The focused row went: its next neighbour that stays, else the one before.
    for (let i = tab.focus + 1; i < oldRows.length && focusTo === undefined; i++) focusTo = after(oldRows[i]);
    for (let i = tab.focus - 1; i >= 0 && focusTo === undefined; i--) focusTo = after(oldRows[i]);
  }
  const anchorTo = after(oldRows[tab.anchor]);

  tab.all = removeRows(tab.all, leaving);
  for (const r of incoming) tab.all.push(r);
  // The list was sorted for the loaded rows it no longer has.
  tab.presorted = null;
  if (tab.loc.kind === 'pc') deriveRows(tab);
  else {
    const rows = removeRows(oldRows, leaving);
    mergeInto(tab, rows, incoming.filter(filtersOf(tab)));
    tab.rows = rows;
  }

  for (const p of touched) if (!arriving.has(p)) tab.sel.delete(p);
  const focus = focusTo === undefined ? -1 : tab.rows.indexOf(focusTo);
  tab.focus = Math.max(0, Math.min(focus < 0 ? tab.focus : focus, tab.rows.length - 1));
  const anchor = anchorTo === undefined ? -1 : tab.rows.indexOf(anchorTo);
  tab.anchor = anchor < 0 ? tab.focus : anchor;
  return true;
}
