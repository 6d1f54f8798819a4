// The page's state: the persisted Settings, the two panes with their tabs,
// and the few page-level values every area reads. Handlers change these and
// then call the render functions the change affects.
import type { Drive, Entry, Place } from './backend/types';
import type { Location } from './lib/paths';
import type { SortKey } from './lib/sort';

export type View = 'details' | 'grid';

export interface PaneSnapshot {
  tabs: Location[];
  active: number;
}

export interface Settings {
  advanced: boolean;
  dual: boolean;
  hidden: boolean;
  preview: boolean;
  view: View;
  favorites: string[];
  recent: string[];
  zoom: number;
  openMode: 'smart' | 'windows';
  savedFilters: string[];
  panes: PaneSnapshot[];
  activePane: number;
  seenWelcome: boolean;
  [extra: string]: unknown;
}

export const SETTINGS_KEY = 'tesselpc.settings.v1';
export const VERSION = '0.1.0';
export const RECENT_MAX = 12;
export const ZOOM_MIN = 0.8;
export const ZOOM_MAX = 1.6;

export function defaultSettings(): Settings {
  return {
    advanced: false,
    dual: false,
    hidden: false,
    preview: true,
    view: 'details',
    favorites: [],
    recent: [],
    zoom: 1,
    openMode: 'smart',
    savedFilters: [
      '*.jpg;*.jpeg;*.png;*.gif;*.webp;*.heic',
      '*.mp4;*.mkv;*.mov;*.avi',
      '*.mp3;*.flac;*.m4a;*.wav',
      '*.pdf;*.docx;*.xlsx;*.pptx;*.txt',
      '*.zip;*.7z;*.rar',
    ],
    panes: [],
    activePane: 0,
    seenWelcome: false,
  };
}

/**
 * The stored record laid over the defaults field by field (a stored field
 * replaces the default whole; unknown stored fields stay); the defaults when
 * nothing usable is stored. Never throws.
 */
export function readSettings(storage: Pick<Storage, 'getItem'> | null = safeStorage()): Settings {
  const base = defaultSettings();
  try {
    const text = storage?.getItem(SETTINGS_KEY);
    if (text == null) return base;
    const stored: unknown = JSON.parse(text);
    if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return base;
    return { ...base, ...(stored as Record<string, unknown>) } as Settings;
  } catch {
    return base;
  }
}

/** Stores the record; a storage failure (full, refused) is ignored. */
export function writeSettings(record: Settings, storage: Pick<Storage, 'setItem'> | null = safeStorage()): void {
  try {
    storage?.setItem(SETTINGS_KEY, JSON.stringify(record));
  } catch {
    // The in-memory record stays the truth.
  }
}

function safeStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** A row of a list: an entry, a drive row or an archive member. */
export interface Row extends Entry {
  drive?: { total: number; free: number; kind: Drive['kind'] };
  inArchive?: string;
}

export interface Tab {
  id: number;
  loc: Location;
  back: Location[];
  fwd: Location[];
  all: Row[];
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
  error: string;
  scroll: number;
  // Set by later steps of a tab's life.
  arcItems?: { archive: string; items: unknown[] };
  cmp?: Map<string, string>;
  searchId?: number | null;
  searching?: boolean;
  loaded?: boolean;
}

let nextTabId = 1;

export function makeTab(loc: Location, view: View): Tab {
  return {
    id: nextTabId++,
    loc,
    back: [],
    fwd: [],
    all: [],
    rows: [],
    sel: new Set(),
    focus: 0,
    anchor: 0,
    quick: '',
    filter: '',
    sort: 'name',
    desc: false,
    view,
    sizes: new Map(),
    loading: false,
    error: '',
    scroll: 0,
  };
}

export interface Pane {
  index: number;
  tabs: Tab[];
  active: number;
  el: HTMLElement;
  tabsEl: HTMLElement;
  pathEl: HTMLElement;
  headEl: HTMLElement;
  listEl: HTMLElement;
  spacer: HTMLElement;
  infoEl: HTMLElement;
  filterEl: HTMLInputElement;
  // The row elements drawn now, and the first index they show.
  drawn: HTMLElement[];
  emptyEl: HTMLElement | null;
  frame: number;
  editingPath: boolean;
}

/** Page-level values. */
export const page = {
  settings: defaultSettings(),
  panes: [] as Pane[],
  active: 0,
  drives: [] as Drive[],
  places: [] as Place[],
  clipboard: null as { cut: boolean; paths: string[] } | null,
  renaming: false,
  jobs: new Map<number, unknown>(),
  jobsPanelOpen: false,
  dialogs: 0,
  drag: null as unknown,
  inShell: false,
};

/**
 * Seams that other areas of the page fill when they load. Render hooks of
 * regions not yet built draw nothing; an action hook left null means the
 * feature is absent and its caller says what happens then.
 */
export const hooks = {
  /** The filter language's list rule (quick filter and folder filter). */
  matchesFilter: null as ((filter: string, name: string) => boolean) | null,
  renderSidebar: (): void => {},
  renderCommandBar: (): void => {},
  renderStatusBar: (): void => {},
  renderPrompt: (): void => {},
  renderPreview: (): void => {},
  /** The viewer on one file (and the list it steps through). */
  openViewer: null as ((row: Row, pane: Pane) => void) | null,
  /** The preview kind of a file by its type and content ("office", "image", …). */
  resolvePreviewKind: null as ((row: Row) => Promise<string>) | null,
  /** The multi-rename dialog on several rows. */
  openMultiRename: null as ((rows: Row[]) => void) | null,
  /** The page's name check: null when acceptable, else the message. */
  validateName: null as ((name: string) => string | null) | null,
  /** A search of a folder for the top box's text. */
  startSearch: null as ((root: string, text: string, inside: boolean) => void) | null,
  /** Selection on a pointer press on a row (modifiers, ranges). */
  pressRow: null as ((pane: Pane, index: number, event: PointerEvent) => boolean) | null,
  /** The row and background menus. */
  showListMenu: null as ((pane: Pane, index: number | null, event: MouseEvent) => void) | null,
  /** The main key handler and the drag-cancel key listener. */
  keyHandler: null as ((event: KeyboardEvent) => void) | null,
  dragKeyHandler: null as ((event: KeyboardEvent) => void) | null,
  /** The keyboard shortcuts dialog. */
  showShortcuts: null as (() => void) | null,
  /** The undo of the newest journal entry, with its notice. */
  undoNewest: null as (() => void) | null,
  /** Event handlers of jobs and searches. */
  onJobEvent: null as ((payload: unknown) => void) | null,
  onSearchEvent: null as ((payload: unknown) => void) | null,
  /** Files dropped on the window from outside. */
  onFileDrop: null as ((drop: unknown) => void) | null,
  /** The pane tools: quick filter applied, filter button, favorite star. */
  applyQuickFilter: null as ((pane: Pane, text: string) => void) | null,
  showFilterDialog: null as ((pane: Pane) => void) | null,
  toggleFavorite: null as ((path: string) => void) | null,
  /** Keys typed in a pane's quick-filter field. */
  quickFilterKey: null as ((pane: Pane, event: KeyboardEvent) => void) | null,
  /** Commands of the command bar built by later areas; null: the button is disabled. */
  newFolder: null as (() => void) | null,
  transferSelection: null as ((move: boolean) => void) | null,
  deleteSelection: null as ((permanent: boolean) => void) | null,
  compressSelection: null as (() => void) | null,
  showCompare: null as (() => void) | null,
  showChecksums: null as ((row: Row) => void) | null,
  /** Opens or closes the jobs panel. */
  toggleJobsPanel: null as (() => void) | null,
};

export const activePane = (): Pane => page.panes[page.active];
export const activeTab = (pane: Pane = activePane()): Tab => pane.tabs[pane.active];
export const otherPane = (): Pane | null => (page.settings.dual ? page.panes[1 - page.active] : null);
export const currentDir = (tab: Tab = activeTab()): string | null => (tab.loc.kind === 'dir' ? tab.loc.path : null);

/** The saved form of a tab: its Location, or for a search or archive the oldest folder behind it. */
export function snapshotLocation(tab: Tab): Location {
  if (tab.loc.kind === 'dir' || tab.loc.kind === 'pc') return tab.loc;
  return tab.back.find((l) => l.kind === 'dir') ?? { kind: 'pc' };
}

/** Snapshots the panes and writes the settings. */
export function saveSettings(): void {
  const s = page.settings;
  s.panes = page.panes.map((p) => ({ tabs: p.tabs.map(snapshotLocation), active: p.active }));
  s.activePane = page.active;
  writeSettings(s);
}
