// Tabs and navigation as data: a Tab is a union by the kind of place it
// shows, with the fields only that kind has; history, load generations and
// the saved form of a tab. Pure: no DOM, no backend.
import type { Location } from '../lib/paths';
import type { SortKey } from '../lib/sort';
import type { ArchiveMember } from '../backend/types';
import type { Presorted, Row } from './rows';

export type View = 'details' | 'grid';

type Loc<K extends Location['kind']> = Extract<Location, { kind: K }>;

/** What every tab has, whatever it shows. */
export interface TabBase {
  id: number;
  back: Location[];
  fwd: Location[];
  all: Row[];
  /** `all` already sorted while it arrived, for the sort it was sorted by (see RunSorter). */
  presorted?: Presorted | null;
  rows: Row[];
  sel: Set<string>;
  focus: number;
  anchor: number;
  quick: string;
  filter: string;
  sort: SortKey;
  desc: boolean;
  view: View;
  sizes: Map<string, number>;
  loading: boolean;
  loaded: boolean;
  error: string;
  scroll: number;
  /** Counts the loads started; only the newest one's answer is applied. */
  generation: number;
}

export interface PcTab extends TabBase {
  kind: 'pc';
  loc: Loc<'pc'>;
}
export interface DirTab extends TabBase {
  kind: 'dir';
  loc: Loc<'dir'>;
  /** The compare status of each row by lower-case name, while a compare shows. */
  cmp: Map<string, string> | null;
}
export interface SearchTab extends TabBase {
  kind: 'search';
  loc: Loc<'search'>;
  searchId: number | null;
  searching: boolean;
}
export interface ArchiveTab extends TabBase {
  kind: 'archive';
  loc: Loc<'archive'>;
  /** The archive's member list, kept while the tab stays in that archive. */
  arcItems: { archive: string; items: ArchiveMember[] } | null;
}

export type Tab = PcTab | DirTab | SearchTab | ArchiveTab;

let nextTabId = 1;

export function makeTab(loc: Location, view: View): Tab {
  const tab = {
    id: nextTabId++,
    kind: 'pc',
    loc: { kind: 'pc' },
    back: [],
    fwd: [],
    all: [],
    rows: [],
    sel: new Set<string>(),
    focus: 0,
    anchor: 0,
    quick: '',
    filter: '',
    sort: 'name',
    desc: false,
    view,
    sizes: new Map<string, number>(),
    loading: false,
    loaded: false,
    error: '',
    scroll: 0,
    generation: 0,
  } as Tab;
  setLocation(tab, loc);
  return tab;
}

/**
 * Points a tab at a Location, in place: the fields of the kind it leaves go,
 * the new kind's come with their starting values. An archive tab staying in
 * the same archive keeps its member list; a search reached again (through
 * history) has no search feeding it.
 */
export function setLocation(tab: Tab, loc: Location): void {
  const t = tab as unknown as Record<string, unknown>;
  const arc = tab.kind === 'archive' && loc.kind === 'archive' && tab.arcItems?.archive === loc.archive ? tab.arcItems : null;
  for (const key of ['cmp', 'searchId', 'searching', 'arcItems']) delete t[key];
  t.kind = loc.kind;
  t.loc = loc;
  switch (loc.kind) {
    case 'dir':
      t.cmp = null;
      break;
    case 'search':
      t.searchId = null;
      t.searching = false;
      break;
    case 'archive':
      t.arcItems = arc;
      break;
    case 'pc':
      break;
  }
}

/** Navigation to a new place: the current one goes on the back list, forward empties. */
export function recordVisit(tab: Tab): void {
  tab.back.push(tab.loc);
  tab.fwd = [];
}

/** The place one step back (the current one goes forward); null when there is none. */
export function stepBack(tab: Tab): Location | null {
  const loc = tab.back.pop();
  if (!loc) return null;
  tab.fwd.push(tab.loc);
  return loc;
}

/** The place one step forward (the current one goes back); null when there is none. */
export function stepForward(tab: Tab): Location | null {
  const loc = tab.fwd.pop();
  if (!loc) return null;
  tab.back.push(tab.loc);
  return loc;
}

/** The place "Up" leads to, or null on "This PC". */
export function upOf(loc: Location, parentPath: (p: string) => string | null): Location | null {
  switch (loc.kind) {
    case 'dir': {
      const parent = parentPath(loc.path);
      return parent === null ? { kind: 'pc' } : { kind: 'dir', path: parent };
    }
    case 'archive': {
      if (loc.inner !== '') {
        const cut = loc.inner.lastIndexOf('/');
        return { ...loc, inner: cut < 0 ? '' : loc.inner.slice(0, cut) };
      }
      return { kind: 'dir', path: parentPath(loc.archive) ?? loc.archive };
    }
    case 'search':
      return { kind: 'dir', path: loc.root };
    case 'pc':
      return null;
  }
}

/** Starts a load of the tab: its number, to be checked by isLatest when the answer comes. */
export function beginLoad(tab: Tab): number {
  tab.generation += 1;
  tab.loading = true;
  tab.error = '';
  return tab.generation;
}

/** Whether the answer of load `gen` is still wanted (no newer load started). */
export const isLatest = (tab: Tab, gen: number): boolean => tab.generation === gen;

/** The saved form of a tab: its Location, or for a search or archive the oldest folder behind it. */
export function snapshotLocation(tab: Tab): Location {
  if (tab.loc.kind === 'dir' || tab.loc.kind === 'pc') return tab.loc;
  return tab.back.find((l) => l.kind === 'dir') ?? { kind: 'pc' };
}

/** Whether a stored value is a Location. */
export function isLocation(v: unknown): v is Location {
  if (v === null || typeof v !== 'object') return false;
  const l = v as Record<string, unknown>;
  const text = (k: string) => typeof l[k] === 'string';
  switch (l.kind) {
    case 'pc':
      return true;
    case 'dir':
      return text('path');
    case 'search':
      return text('root') && text('query') && text('content');
    case 'archive':
      return text('archive') && text('inner');
    default:
      return false;
  }
}

/** An index held within 0 … n-1 (0 for anything not an integer). */
export const clampIndex = (i: number, n: number): number => Math.max(0, Math.min(Number.isInteger(i) ? i : 0, n - 1));
