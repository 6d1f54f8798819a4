// Searching from the top box: startSearch turns the active tab into a search
// Location and starts the backend's search; onSearchEvent streams each batch
// into every tab that waits for that search's id. Batches are merged into
// the rows already shown (search/merge.ts) at most once per animation frame,
// the first one at once, so a search of 100,000 results never sorts the
// whole list per batch. A tab that moves on, or starts another search, gives
// its search up (search/leave.ts cancels it in the backend).
import { search } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { SearchEvent } from '../backend/types';
import { searchLocation } from '../lib/analysis';
import type { SearchTab } from '../model/tabs';
import { invalidate } from '../model/store';
import { navigate } from '../navigation';
import { frame } from '../regions';
import { activePane, activeTab, page, type Pane } from '../state';
import { giveUp, pending } from './leave';
import { mergeResults } from './merge';

/** Events that arrived before any tab knew their id, by search id. */
export const pendingSearchEvents = pending.events;

/**
 * Runs the search typed in the box: below the active tab's folder, or the
 * folder of the search it shows. Nothing happens on "This PC", in an
 * archive, or for blank text. Resolves once the search is under way.
 */
export async function startSearch(text: string, pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  const root = tab.loc.kind === 'dir' ? tab.loc.path : tab.loc.kind === 'search' ? tab.loc.root : null;
  if (root === null) return;
  const loc = searchLocation(root, text, frame.inside?.checked === true);
  if (loc === null) return;
  await navigate(pane, loc);
  const now = activeTab(pane);
  if (now.kind !== 'search' || now.loc !== loc) return;
  now.all = [];
  now.rows = [];
  now.searching = true;
  invalidate('pane', pane.index);
  if (pane.index === page.active) invalidate('status');
  if (frame.search && pane.index === page.active) frame.search.value = text;
  let id: number;
  try {
    // The box never limits a search: the backend's 20,000 apply.
    id = await search(root, { name: loc.query, content: loc.content, hidden: page.settings.hidden });
  } catch (err) {
    // No search runs: the tab says why instead of searching for ever.
    if (now.loc === loc) {
      now.searching = false;
      now.error = messageOf(err);
      invalidate('pane', pane.index);
    }
    return;
  }
  // The tab moved on or closed while the id was coming: nobody wants this search.
  if (now.loc !== loc || !page.panes.some((p) => p.tabs.includes(now))) {
    giveUp(id, true);
    return;
  }
  now.searchId = id;
  for (const event of pending.take(id)) onSearchEvent(event);
}

// Tabs with results not yet merged, and the frame that will merge them.
const incoming = new Map<SearchTab, SearchEvent['entries']>();
let frameHandle = 0;
let timerHandle: ReturnType<typeof setTimeout> | null = null;

// What the last merge cost: a list so long that merging takes a noticeable
// part of a frame is merged less often, so input and scrolling keep most of
// the time while results pour in.
let lastCostMs = 0;

function scheduleFlush(): void {
  if (frameHandle !== 0 || timerHandle !== null) return;
  if (lastCostMs > 8) {
    timerHandle = setTimeout(flush, Math.min(1000, lastCostMs * 4));
    return;
  }
  frameHandle = requestAnimationFrame(flush);
  // A hidden page gets no animation frames; results still go in.
  timerHandle = setTimeout(flush, 250);
}

/** Merges every batch waiting and redraws what shows them. */
export function flush(): void {
  if (frameHandle !== 0) cancelAnimationFrame(frameHandle);
  if (timerHandle !== null) clearTimeout(timerHandle);
  frameHandle = 0;
  timerHandle = null;
  const tabs = [...incoming.entries()];
  incoming.clear();
  const started = performance.now();
  for (const [tab, entries] of tabs) {
    if (tab.kind !== 'search') continue;
    mergeResults(tab, entries);
  }
  lastCostMs = performance.now() - started;
  for (const [tab] of tabs) if (tab.kind === 'search') redrawTab(tab, 'list');
}

// Redraws the pane whose active tab this is (the list, or the whole pane for
// the path bar's " …" and the empty panel), and the status bar for the
// active pane.
function redrawTab(tab: SearchTab, region: 'list' | 'pane'): void {
  for (const pane of page.panes) {
    if (activeTab(pane) !== tab) continue;
    invalidate(region, pane.index);
    if (pane.index === page.active) invalidate('status');
  }
}

function waitingTabs(id: number): SearchTab[] {
  const out: SearchTab[] = [];
  for (const pane of page.panes) for (const tab of pane.tabs) if (tab.kind === 'search' && tab.searchId === id) out.push(tab);
  return out;
}

/** The handler of the `search` channel. */
export function onSearchEvent(payload: unknown): void {
  const event = payload as SearchEvent;
  if (typeof event?.id !== 'number') return;
  const tabs = waitingTabs(event.id);
  if (tabs.length === 0) {
    pending.hold(event);
    return;
  }
  for (const tab of tabs) {
    if (event.entries.length > 0) {
      const list = incoming.get(tab);
      if (list) list.push(...event.entries);
      else incoming.set(tab, event.entries.slice());
    }
    if (event.done) tab.searching = false;
  }
  // The first results, and the end, show at once; the rest once per frame.
  const first = tabs.some((t) => t.all.length === 0 && incoming.has(t));
  if (event.done || first) {
    flush();
    if (event.done) for (const tab of tabs) redrawTab(tab, 'pane');
  } else scheduleFlush();
}
