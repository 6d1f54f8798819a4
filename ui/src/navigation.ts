// Navigation and loading: what a tab shows, its history, its loads (only the
// newest answer is applied), tabs, the active pane, dual mode, and opening a
// row. Changes state and names the regions to redraw; touches no DOM.
import { archiveList, drives, extractTemp, listDir, open, sniff, stat } from './backend/commands';
import { messageOf } from './backend/transport';
import type { Entry } from './backend/types';
import { typeOf } from './lib/filetypes';
import { resolvePreviewKind } from './lib/preview';
import { isWinPath, normalizePath, parentPath, samePath, samePathAs, type Location } from './lib/paths';
import { RunSorter, inOrder, listingOrder } from './lib/sort';
import { mountOf } from './lib/volumes';
import { driveRow, memberRows } from './lib/rows';
import { deriveRows, rowIndexWhere, type Row } from './model/rows';
import { withRecent } from './model/settings';
import { beginLoad, isLatest, makeTab, recordVisit, setLocation, stepBack, stepForward, upOf, type Tab } from './model/tabs';
import { invalidate } from './model/store';
import { showError } from './notice';
import { activePane, activeTab, page, saveSettings, type Pane } from './state';

// What a tab gives up when it shows something else or closes (the search it
// waits for), handed in by the search when it starts: it builds on this
// module, so this module can't import it.
let leaveTab: (tab: Tab) => void = () => undefined;

export function setTabLeaver(leaver: (tab: Tab) => void): void {
  leaveTab = leaver;
}

/** Redraws a whole pane and the command line's prompt that follows it. */
function drawPane(pane: Pane): void {
  invalidate('pane', pane.index);
  invalidate('prompt');
}

/** Shows a Location in the pane's active tab, recording history unless told. */
export function navigate(pane: Pane, loc: Location, record = true): Promise<void> {
  const tab = activeTab(pane);
  leaveTab(tab);
  if (record) recordVisit(tab);
  const previous = tab.loc;
  setLocation(tab, loc);
  // The rows drawn are the folder left's until the answer comes.
  tab.loaded = false;
  tab.quick = '';
  tab.sizes = new Map();
  tab.focus = 0;
  tab.scroll = 0;
  pane.scrollTo = 0;
  // A search Location reached through history has no search feeding it.
  if (tab.kind === 'search') tab.all = [];
  // The load's request goes out before the rest of the page is redrawn.
  const loaded = loadPane(pane).then(() => {
    const now = activeTab(pane);
    if (loc.kind === 'dir' && now.loc === loc) noteRecent(loc.path, now.error);
    if (previous.kind !== 'dir') return;
    // Only a folder row can be the folder left; files are not compared.
    const left = samePathAs(previous.path);
    const index = rowIndexWhere(now, (r) => r.is_dir && left(r.path));
    if (index < 0) return;
    now.focus = index;
    now.anchor = index;
    pane.scrollTo = 'focus';
    invalidate('list', pane.index);
  });
  if (loc.kind === 'dir') invalidate('sidebar');
  if (pane.index === page.active) invalidate('search');
  saveSettings();
  return loaded;
}

// Recent folders are folders that opened: a folder joins them once it has
// loaded, and one that fails to open (gone, refused) leaves them; the tab
// shows why.
function noteRecent(path: string, error: string): void {
  const recent = page.settings.recent;
  const next = error === '' ? withRecent(recent, path, samePath) : recent.filter((p) => !samePath(p, path));
  if (next.length === recent.length && next.every((p, i) => p === recent[i])) return;
  page.settings.recent = next;
  invalidate('sidebar');
  saveSettings();
}

export function openDir(path: string, pane: Pane = activePane()): Promise<void> {
  return navigate(pane, { kind: 'dir', path: normalizePath(path) });
}

export function goUp(pane: Pane = activePane()): void {
  const up = upOf(activeTab(pane).loc, parentPath);
  if (up !== null) void navigate(pane, up);
}

export function goBack(pane: Pane = activePane()): void {
  const loc = stepBack(activeTab(pane));
  if (loc) void navigate(pane, loc, false);
}

export function goForward(pane: Pane = activePane()): void {
  const loc = stepForward(activeTab(pane));
  if (loc) void navigate(pane, loc, false);
}

async function fetchRows(tab: Tab): Promise<Row[] | null> {
  switch (tab.kind) {
    case 'dir': {
      // The backend sorts the listing when it can (the page tells it how
      // names compare). Else a long listing that comes in parts is sorted
      // part by part while the next is on its way, and merged at the end.
      const { sort, desc } = tab;
      const order = listingOrder(sort, desc);
      const sorter = order ? null : new RunSorter<Row>(sort, desc);
      const given: { order: number[] | null } = { order: null };
      const receiver = sorter ? { part: (part: Row[]) => sorter.add(part) } : { order: (o: number[]) => (given.order = o) };
      const rows = await listDir(tab.loc.path, page.settings.hidden, receiver, order);
      const sorted = given.order ? inOrder(rows, given.order) : (sorter?.sorted(rows) ?? null);
      tab.presorted = sorted ? { all: rows, key: sort, desc, rows: sorted } : null;
      return rows;
    }
    case 'pc':
      page.drives = await drives();
      invalidate('sidebar');
      return page.drives.map(driveRow);
    case 'archive': {
      const { archive, inner } = tab.loc;
      if (tab.arcItems?.archive !== archive) tab.arcItems = { archive, items: await archiveList(archive) };
      return memberRows(archive, tab.arcItems.items, inner);
    }
    case 'search':
      return null;
  }
}

let drivesAsking: Promise<void> | null = null;
let drivesTimer: ReturnType<typeof setTimeout> | null = null;

/** How often the drives are asked for while the page is shown, counted from the last answer. */
export const DRIVES_POLL_MS = 5000;

/** Schedules the next look at the drives: mounts come and go while the window is open. */
export function scheduleDrives(): void {
  if (drivesTimer !== null) clearTimeout(drivesTimer);
  drivesTimer = setTimeout(() => {
    if (document.visibilityState === 'visible') void refreshDrives();
    else scheduleDrives();
  }, DRIVES_POLL_MS);
}

/**
 * Asks for the drives again (a drive mounted meanwhile appears in the
 * sidebar and status bar; one unmounted goes), and from then on every few
 * seconds. The bars are redrawn only when the answer differs.
 */
export function refreshDrives(): Promise<void> {
  if (drivesTimer !== null) clearTimeout(drivesTimer);
  drivesAsking ??= drives()
    .then((list) => {
      if (JSON.stringify(list) === JSON.stringify(page.drives)) return;
      page.drives = list;
      invalidate('sidebar');
      invalidate('status');
    })
    .catch(() => {})
    .finally(() => {
      drivesAsking = null;
      scheduleDrives();
    });
  return drivesAsking;
}

// Where removable and other late drives are mounted below "/".
const LATE_MOUNTS = ['/media', '/mnt', '/run/media'];

/**
 * Whether a folder may lie on a drive mounted since the drives were read: no
 * known mount point holds it, or only "/" does while it lies where drives
 * are mounted.
 */
export function outsideKnownDrives(path: string): boolean {
  if (isWinPath(path)) return false;
  const mount = mountOf(path, page.drives.filter((d) => !isWinPath(d.path)).map((d) => d.path));
  if (mount === null) return true;
  return mount === '/' && LATE_MOUNTS.some((m) => path.startsWith(m + '/'));
}

/** (Re)loads the active tab's rows; with keepSelection, rows still present stay selected. */
export async function loadPane(pane: Pane, keepSelection = false): Promise<void> {
  const tab = activeTab(pane);
  const gen = beginLoad(tab);
  // The request goes out first; the pane is drawn while it is on its way.
  const fetching = fetchRows(tab);
  drawPane(pane);
  const focused = tab.rows[tab.focus]?.path;
  let rows: Row[] | null;
  let error = '';
  try {
    rows = await fetching;
  } catch (err) {
    rows = [];
    error = messageOf(err);
  }
  if (!isLatest(tab, gen)) return;
  if (rows !== null) tab.all = rows;
  tab.error = error;
  tab.loading = false;
  tab.loaded = true;
  if (!keepSelection) tab.sel = new Set();
  else {
    const present = new Set(tab.all.map((r) => r.path));
    tab.sel = new Set([...tab.sel].filter((p) => present.has(p)));
  }
  deriveRows(tab);
  if (tab.loc.kind === 'dir' && error === '' && outsideKnownDrives(tab.loc.path)) void refreshDrives();
  if (focused !== undefined) {
    const index = rowIndexWhere(tab, (r) => r.path === focused);
    if (index >= 0) tab.focus = index;
  }
  if (activeTab(pane) !== tab) return;
  drawPane(pane);
  if (pane.index === page.active) {
    invalidate('preview');
    invalidate('status');
  }
}

/** Reloads every pane that does not show a search, keeping selections. */
export function refreshAll(): void {
  for (const pane of page.panes) {
    if (activeTab(pane).loc.kind !== 'search') void loadPane(pane, true);
  }
}

const NOT_ARCHIVES = new Set(['epub', 'apk', 'jar', 'xps', 'oxps']);
const RUN_BY_SYSTEM = new Set(['lnk', 'url', 'exe', 'msi', 'bat', 'cmd']);

// The viewer, handed in by the preview when it starts (it builds on this
// module, so this module can't import it).
type FileViewer = (row: Row, list: readonly Row[]) => void;
let viewFile: FileViewer | null = null;

export function setFileViewer(viewer: FileViewer): void {
  viewFile = viewer;
}

/**
 * Opens a row: a folder or archive in the pane; a program with the system; an
 * office document with its program; any other file in the viewer (a member
 * of an archive is taken out into a temporary file first). Without the
 * viewer, files open with their program.
 */
export async function openEntry(row: Row, pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  if (row.inArchive !== undefined && tab.kind === 'archive') {
    if (row.is_dir) {
      await navigate(pane, { kind: 'archive', archive: tab.loc.archive, inner: row.path });
      return;
    }
    try {
      const file = await extractTemp(tab.loc.archive, row.path);
      const entry: Entry = await stat(file);
      if (viewFile) viewFile(entry, [entry]);
      else await open(entry.path);
    } catch (err) {
      showError(messageOf(err));
    }
    return;
  }
  if (row.is_dir) {
    await openDir(row.path, pane);
    return;
  }
  if (typeOf(row.name)?.kind === 'archive' && !NOT_ARCHIVES.has(row.ext)) {
    await navigate(pane, { kind: 'archive', archive: row.path, inner: '' });
    return;
  }
  const viewer = viewFile;
  if (viewer === null || RUN_BY_SYSTEM.has(row.ext.toLowerCase())) {
    await open(row.path).catch((err) => showError(messageOf(err)));
    return;
  }
  const list = tab.rows;
  if (page.settings.openMode === 'windows') {
    await open(row.path).catch(() => viewer(row, list));
    return;
  }
  const choice = await resolvePreviewKind(row, sniff);
  if (choice.kind === 'office') await open(row.path).catch(() => viewer(row, list));
  else viewer(row, list);
}

// ---------------------------------------------------------------------------
// Tabs and panes

function showTab(pane: Pane): void {
  const tab = activeTab(pane);
  pane.scrollTo = tab.scroll;
  drawPane(pane);
  if (pane.index === page.active) invalidate('sidebar');
  if (!tab.loaded && !tab.loading && tab.loc.kind !== 'search') void loadPane(pane);
  if (pane.index === page.active) {
    invalidate('preview');
    invalidate('status');
  }
  saveSettings();
}

/** A new tab right after the active one, made active and loaded; resolves when loaded. */
export function openTab(pane: Pane, loc: Location): Promise<void> {
  const tab = makeTab(loc, page.settings.view);
  pane.tabs.splice(pane.active + 1, 0, tab);
  pane.active += 1;
  pane.scrollTo = 0;
  drawPane(pane);
  if (pane.index === page.active) invalidate('sidebar');
  const loaded = loadPane(pane);
  saveSettings();
  return loaded;
}

/** A new tab on the active tab's place (a search's folder for a search). */
export function newTab(pane: Pane = activePane()): void {
  const loc = activeTab(pane).loc;
  void openTab(pane, loc.kind === 'search' ? { kind: 'dir', path: loc.root } : loc);
}

/** Closes a tab; a pane keeps at least one. */
export function closeTab(pane: Pane, index: number = pane.active): void {
  if (pane.tabs.length <= 1 || index < 0 || index >= pane.tabs.length) return;
  leaveTab(pane.tabs[index]);
  pane.tabs.splice(index, 1);
  if (index < pane.active || pane.active >= pane.tabs.length) pane.active = Math.max(0, pane.active - 1);
  showTab(pane);
}

/** Switches to a tab; the index wraps around both ends. */
export function switchTab(pane: Pane, index: number): void {
  const n = pane.tabs.length;
  pane.active = ((index % n) + n) % n;
  showTab(pane);
}

/** Makes a pane the active one. */
export function activatePane(index: number): void {
  if (index === page.active || index < 0 || index >= page.panes.length) return;
  const before = page.active;
  page.active = index;
  invalidate('active', before);
  invalidate('active', index);
  invalidate('search');
  invalidate('preview');
  invalidate('status');
  invalidate('prompt');
  invalidate('commands');
  invalidate('sidebar');
}

/** Shows or hides the second pane. */
export function setDual(on: boolean): void {
  page.settings.dual = on;
  if (!on && page.active === 1) activatePane(0);
  for (const pane of page.panes) drawPane(pane);
  invalidate('commands');
  saveSettings();
}
