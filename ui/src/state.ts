// The page's running state: the settings, the two panes with their tabs, and
// the few page-level values every area reads. Actions change it and name the
// regions to redraw (model/store); views read it. No DOM here.
import type { Drive, JobEvent, Place, QueuedJob } from './backend/types';
import type { Ctx } from './commands/context';
import type { Location } from './lib/paths';
import { defaultSettings, writeSettings, type Settings } from './model/settings';
import type { Geometry } from './model/selection';
import { makeTab, snapshotLocation, type Tab } from './model/tabs';
import type { Platform } from './model/words';

export type { Row } from './model/rows';
export type { Tab } from './model/tabs';
export type { Settings, View } from './model/settings';

export const VERSION = '0.1.0';

/** One pane: its tabs and what its list asked to be shown next. */
export interface Pane {
  index: number;
  tabs: Tab[];
  active: number;
  /** The path bar shows a field to type a path into. */
  editingPath: boolean;
  /** The list's geometry as last drawn; the key steps read it. */
  geometry: Geometry;
  /** A scroll the list applies at its next draw: a position, or the focused row. */
  scrollTo: number | 'focus' | null;
}

export function makePane(index: number, locs: Location[]): Pane {
  const list = locs.length > 0 ? locs : [{ kind: 'pc' } as Location];
  return {
    index,
    tabs: list.map((loc) => makeTab(loc, page.settings.view)),
    active: 0,
    editingPath: false,
    geometry: { perLine: 1, pageLines: 1, tiles: false },
    scrollTo: null,
  };
}

/** Page-level values. */
export const page = {
  settings: defaultSettings() as Settings,
  panes: [] as Pane[],
  active: 0,
  drives: [] as Drive[],
  places: [] as Place[],
  /** Whose words the page speaks, from the shape of the first paths it was given. */
  platform: 'posix' as Platform,
  clipboard: null as { cut: boolean; paths: string[] } | null,
  renaming: false,
  jobs: new Map<number, JobEvent>(),
  /** The jobs waiting their turn and those a killed process left, in the queue's order. */
  waiting: [] as QueuedJob[],
  dialogs: 0,
  /** A drag under way inside the page (set by dragging). */
  drag: null as unknown,
  inShell: false,
};

export const activePane = (): Pane => page.panes[page.active];
export const activeTab = (pane: Pane = activePane()): Tab => pane.tabs[pane.active];
export const otherPane = (): Pane | null => (page.settings.dual ? page.panes[1 - page.active] : null);
export const currentDir = (tab: Tab = activeTab()): string | null => (tab.loc.kind === 'dir' ? tab.loc.path : null);

/** The context commands read, of the active pane now. */
export function contextNow(extra: Partial<Ctx> = {}): Ctx {
  const pane = activePane();
  const tab = activeTab(pane);
  return { pane, tab, dir: currentDir(tab), advanced: page.settings.advanced, ...extra };
}

/** Snapshots the panes and writes the settings. */
export function saveSettings(): void {
  const s = page.settings;
  s.panes = page.panes.map((p) => ({ tabs: p.tabs.map(snapshotLocation), active: p.active }));
  s.activePane = page.active;
  writeSettings(s);
}
