// Live folders: the folder (or archive) each pane's active tab shows is
// watched by the backend, and its `folder` events are applied to the tab in
// place. What can't be watched is read again on the focus rule and every
// few seconds while the window has focus. Search tabs and "This PC" are
// not watched.
import { onBackendEvent, transport } from './backend/api';
import { stat, watch } from './backend/commands';
import type { FolderEvent } from './backend/types';
import { baseName, parentPath, samePath } from './lib/paths';
import { mergeBatch } from './model/live';
import { invalidate, subscribe } from './model/store';
import type { Tab } from './model/tabs';
import { listLayout } from './list';
import { loadPane, navigate } from './navigation';
import { showToast } from './notice';
import { activeTab, page, type Pane } from './state';

/** How often a folder that can't be watched is read again while the window has focus. */
export const FALLBACK_POLL_MS = 5000;
// How soon a batch held back (a load or an in-place rename under way) is tried again.
const RETRY_MS = 60;

const CLIENT_KEY = 'tesselpc.watch.client';

// Names this page among the backend's watching clients. Kept for the
// browser tab's session, so a reload replaces the set it had rather than
// leaving it watched.
function clientName(): string {
  const made = `page-${Math.random().toString(36).slice(2)}-${Date.now().toString(36)}`;
  try {
    const kept = sessionStorage.getItem(CLIENT_KEY);
    if (kept) return kept;
    sessionStorage.setItem(CLIENT_KEY, made);
  } catch {
    // no session storage: a name for this load only
  }
  return made;
}

const client = clientName();

/** The path a tab's changes come from: its folder, its archive file, or null. */
export function watchedPath(tab: Tab): string | null {
  if (tab.kind === 'dir') return tab.loc.path;
  if (tab.kind === 'archive') return tab.loc.archive;
  return null;
}

let sent: string[] = [];
let sending = false;
let again = false;
const fallback = new Set<string>();

function wantedPaths(): string[] {
  const paths: string[] = [];
  for (const pane of page.panes) {
    const p = watchedPath(activeTab(pane));
    if (p !== null && !paths.includes(p)) paths.push(p);
  }
  return paths;
}

/**
 * Sends the set of watched paths when it changed. One call at a time: a
 * change meanwhile is sent when the call under way is answered, so the
 * backend never applies an older set after a newer one.
 */
export function syncWatches(): void {
  const paths = wantedPaths();
  if (paths.length === sent.length && paths.every((p, i) => p === sent[i])) return;
  if (sending) {
    again = true;
    return;
  }
  sending = true;
  sent = paths;
  watch(client, paths)
    .then((unwatched) => {
      for (const p of [...fallback]) if (!paths.includes(p)) fallback.delete(p);
      for (const p of paths) fallback.delete(p);
      for (const p of unwatched) fallback.add(p);
    })
    .catch(() => {
      // A failed call leaves every folder to be looked at.
      for (const p of paths) fallback.add(p);
    })
    .finally(() => {
      sending = false;
      if (again) {
        again = false;
        syncWatches();
      }
    });
}

/** The panes whose active tab shows `path`. */
const panesShowing = (path: string): Pane[] =>
  page.panes.filter((pane) => {
    const p = watchedPath(activeTab(pane));
    return p !== null && samePath(p, path);
  });

/** The nearest folder above `path` that still exists, or null when none answers. */
async function nearestParent(path: string): Promise<string | null> {
  for (let p = parentPath(path); p !== null; p = parentPath(p)) {
    try {
      if ((await stat(p)).is_dir) return p;
    } catch {
      // gone too: one more up
    }
  }
  return null;
}

async function leaveGone(pane: Pane, tab: Tab, path: string): Promise<void> {
  const parent = await nearestParent(path);
  if (activeTab(pane) !== tab || watchedPath(tab) !== path) return;
  const what = tab.kind === 'archive' ? 'The archive' : 'The folder';
  showToast(`${what} ${baseName(path) || path} no longer exists. Showing ${parent ?? 'This PC'}.`);
  await navigate(pane, parent !== null ? { kind: 'dir', path: parent } : { kind: 'pc' });
}

function reload(pane: Pane): void {
  const tab = activeTab(pane);
  if (tab.kind === 'archive') tab.arcItems = null;
  void loadPane(pane, true);
}

// Batches held back for a tab, in the order they came.
const waiting = new Map<Tab, FolderEvent[]>();

const shows = (pane: Pane, tab: Tab, folder: string): boolean => {
  const p = watchedPath(tab);
  return activeTab(pane) === tab && p !== null && samePath(p, folder);
};

function applyTo(pane: Pane, tab: Tab, event: FolderEvent): void {
  if (!shows(pane, tab, event.folder)) return;
  if (event.gone) {
    waiting.delete(tab);
    void leaveGone(pane, tab, event.folder);
    return;
  }
  if (event.fallback) fallback.add(event.folder);
  if (event.reload) {
    reload(pane);
    return;
  }
  if (tab.kind !== 'dir') return;
  // A batch that lands while the tab loads or a name is typed into it waits,
  // with those after it: the load's answer replaces the rows (the batches
  // are applied over it, in order, as they may hold changes the listing
  // missed), and the rename keeps its row.
  const held = waiting.get(tab);
  if (held) {
    held.push(event);
    return;
  }
  if (tab.loading || page.renaming) {
    waiting.set(tab, [event]);
    setTimeout(() => release(pane, tab), RETRY_MS);
    return;
  }
  merge(pane, tab, event);
}

function release(pane: Pane, tab: Tab): void {
  const held = waiting.get(tab);
  if (!held) return;
  if (tab.loading || page.renaming) {
    setTimeout(() => release(pane, tab), RETRY_MS);
    return;
  }
  waiting.delete(tab);
  for (const event of held) if (shows(pane, tab, event.folder)) merge(pane, tab, event);
}

function merge(pane: Pane, tab: Tab, event: FolderEvent): void {
  // The rows in view stay in view: rows placed above them move the list down
  // by as much (at the very top, new first rows show).
  const { lineHeight, perLine } = listLayout(pane);
  const topAt = Math.floor(tab.scroll / lineHeight) * perLine;
  const top = tab.scroll > 0 ? tab.rows[topAt] : undefined;
  if (!mergeBatch(tab, event, page.settings.hidden)) return;
  const topNow = top === undefined ? -1 : tab.rows.indexOf(top);
  if (topNow >= 0 && topNow !== topAt) pane.scrollTo = Math.floor(topNow / perLine) * lineHeight + (tab.scroll % lineHeight);
  invalidate('list', pane.index);
  if (pane.index === page.active) invalidate('status');
}

function onFolderEvent(payload: unknown): void {
  const event = payload as FolderEvent;
  for (const pane of panesShowing(event.folder)) applyTo(pane, activeTab(pane), event);
}

let pollTimer: ReturnType<typeof setTimeout> | null = null;

function schedulePoll(): void {
  if (pollTimer !== null) clearTimeout(pollTimer);
  pollTimer = setTimeout(() => {
    pollTimer = null;
    if (document.hasFocus()) {
      for (const path of fallback) for (const pane of panesShowing(path)) if (!activeTab(pane).loading) reload(pane);
    }
    schedulePoll();
  }, FALLBACK_POLL_MS);
}

/** Starts following the panes: their watched set as they navigate, the events, the fallback's checks. */
export function installLive(): void {
  // The demo's made-up tree never changes.
  if (transport().kind === 'demo') return;
  onBackendEvent('folder', onFolderEvent);
  // A page that goes ends its watching, as far as a call can still leave.
  window.addEventListener('pagehide', () => void watch(client, []).catch(() => undefined));
  subscribe('pane', () => syncWatches());
  syncWatches();
  schedulePoll();
}
