// Results of a running search join the rows already shown without sorting
// them all again: the new batch is filtered and sorted on its own, then each
// row goes in at its place by binary search, and the list is rebuilt in one
// pass of slices. The order is the one sortEntries gives the whole list
// (rows that compare equal keep their arrival order, older rows first).
// Pure.
import { makeCollator, NameKeys } from '../lib/sort';
import { matchesFilter } from '../lib/wildcard';
import type { Row, RowSource } from '../model/rows';

// Name keys of rows already placed, so that a row's key is built once
// however many batches are placed around it.
const keys = new NameKeys(makeCollator());
const keyCache = new WeakMap<object, string | null>();
function keyOf(row: Row, ext: boolean): string | null {
  if (ext) return keys.key(row.ext);
  let k = keyCache.get(row);
  if (k === undefined) keyCache.set(row, (k = keys.key(row.name)));
  return k;
}

function compareText(ka: string | null, kb: string | null, a: string, b: string): number {
  return ka !== null && kb !== null ? (ka < kb ? -1 : ka > kb ? 1 : 0) : keys.collator.compare(a, b);
}

/** The list order of two rows under a tab's sort key and direction (that of sortEntries). */
export function rowOrder(tab: Pick<RowSource, 'sort' | 'desc' | 'sizes'>): (a: Row, b: Row) => number {
  const { sort, desc, sizes } = tab;
  const sign = desc ? -1 : 1;
  return (a, b) => {
    if (a.is_dir !== b.is_dir) return a.is_dir ? -1 : 1;
    let c = 0;
    if (sort === 'size') {
      const sa = a.is_dir ? (sizes.get(a.path) ?? -1) : a.size;
      const sb = b.is_dir ? (sizes.get(b.path) ?? -1) : b.size;
      c = sa - sb;
    } else if (sort === 'modified') c = a.modified - b.modified;
    else if (sort === 'type') c = compareText(keyOf(a, true), keyOf(b, true), a.ext, b.ext);
    if (c === 0) c = compareText(keyOf(a, false), keyOf(b, false), a.name, b.name);
    return sign * Math.sign(c);
  };
}

/** The rows of a batch that the tab's filters let through (the file filter tests files only). */
export function passFilters(tab: Pick<RowSource, 'quick' | 'filter'>, batch: readonly Row[]): Row[] {
  let rows = batch as Row[];
  if (tab.quick !== '') rows = rows.filter((r) => matchesFilter(tab.quick, r.name));
  if (tab.filter !== '') rows = rows.filter((r) => r.is_dir || matchesFilter(tab.filter, r.name));
  return rows;
}

/**
 * Adds a batch of results to a tab: all of them to `all`, the ones its
 * filters pass to `rows` at their sorted places. The focus stays on the row
 * it was on. Answers the number of rows added to `rows`.
 */
export function mergeResults(tab: RowSource, batch: readonly Row[]): number {
  for (const r of batch) tab.all.push(r);
  const fresh = passFilters(tab, batch);
  if (fresh.length === 0) return 0;
  const order = rowOrder(tab);
  const sorted = fresh.slice().sort(order);
  const old = tab.rows;
  const out: Row[] = new Array(old.length + sorted.length);
  let from = 0;
  let at = 0;
  let focusShift = 0;
  for (const row of sorted) {
    // The first old row that sorts after the new one (ties: old rows first).
    let lo = from;
    let hi = old.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (order(old[mid], row) <= 0) lo = mid + 1;
      else hi = mid;
    }
    while (from < lo) out[at++] = old[from++];
    if (lo <= tab.focus && old.length > 0) focusShift++;
    out[at++] = row;
  }
  while (from < old.length) out[at++] = old[from++];
  tab.rows = out;
  tab.focus += focusShift;
  return sorted.length;
}
