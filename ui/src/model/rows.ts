// The rows a tab shows: its loaded rows narrowed by the quick filter and the
// file filter, then sorted. Pure.
import type { Drive, Entry } from '../backend/types';
import { sortEntries, type SortKey } from '../lib/sort';
import { compileFilter } from '../lib/wildcard';

/** A row of a list: an entry, a drive row or an archive member. */
export interface Row extends Entry {
  drive?: { total: number; free: number; kind: Drive['kind'] };
  inArchive?: string;
}

/** A list sorted as it arrived: `rows` is `all` sorted by key and desc. */
export interface Presorted {
  all: readonly Row[];
  key: SortKey;
  desc: boolean;
  rows: Row[];
}

/** What deriving needs of a tab. */
export interface RowSource {
  loc: { kind: string };
  all: Row[];
  presorted?: Presorted | null;
  rows: Row[];
  quick: string;
  filter: string;
  sort: SortKey;
  desc: boolean;
  sizes: Map<string, number>;
  focus: number;
}

/**
 * The index in `rows` of the first row that `match` accepts, or -1. A long
 * list's rows stand in display order, scattered in memory, and a pass over
 * them costs a cache miss a row; the loaded rows (`all`, which hold every
 * shown row) stand in the order they were made. So `all` is tested, and
 * only its matches are looked up among the rows.
 */
export function rowIndexWhere(tab: Pick<RowSource, 'all' | 'rows'>, match: (r: Row) => boolean): number {
  const { all, rows } = tab;
  let first = -1;
  for (let i = 0; i < all.length; i++) {
    if (!match(all[i])) continue;
    const at = rows.indexOf(all[i]);
    if (at >= 0 && (first < 0 || at < first)) first = at;
  }
  return first;
}

/** Whether a filter narrows the tab's rows. */
export const isFiltering = (tab: Pick<RowSource, 'quick' | 'filter'>): boolean => tab.quick !== '' || tab.filter !== '';

/**
 * Recomputes tab.rows: the quick filter tests every name, the file filter
 * files only (folders always show); "This PC" keeps the drives' order, other
 * places sort by the tab's key. The focus stays within the rows.
 */
export function deriveRows(tab: RowSource): void {
  const pre = tab.presorted;
  // Filtering keeps the order, so a list sorted as it arrived is filtered
  // rather than sorted again.
  const sorted = tab.loc.kind !== 'pc' && pre && pre.all === tab.all && pre.key === tab.sort && pre.desc === tab.desc;
  let rows = sorted ? pre.rows : tab.all;
  if (tab.quick !== '') {
    const quick = compileFilter(tab.quick);
    rows = rows.filter((r) => quick(r.name));
  }
  if (tab.filter !== '') {
    const files = compileFilter(tab.filter);
    rows = rows.filter((r) => r.is_dir || files(r.name));
  }
  if (sorted) tab.rows = rows === pre.rows ? rows.slice() : rows;
  else tab.rows = tab.loc.kind === 'pc' ? rows.slice() : sortEntries(rows, tab.sort, tab.desc, tab.sizes);
  if (tab.focus > tab.rows.length - 1) tab.focus = Math.max(0, tab.rows.length - 1);
}
