// Giving a search up: when the tab that waits for a search moves on, starts
// another one or closes, nobody will show that search's results any more, so
// the backend stops walking (`cancel_job` takes search ids too) and its
// remaining events are dropped as they come. Navigation calls leaveSearch
// through the hook the search installs; it imports nothing of the search.
import { cancel } from '../backend/commands';
import type { Tab } from '../model/tabs';
import { PendingSearches } from './pending';

/** The page's one store of events that came before their id was known. */
export const pending = new PendingSearches();

/** Stops a search nobody waits for: the backend's walk and its later events. */
export function giveUp(id: number, running: boolean): void {
  pending.abandon(id, !running);
  // A search that already ended has nothing to stop; a failed cancel (the
  // search ended meanwhile) changes nothing the user sees.
  if (running) void cancel(id).catch(() => undefined);
}

/** A tab is about to show something else: the search it waits for, if any, is given up. */
export function leaveSearch(tab: Tab): void {
  if (tab.kind !== 'search' || tab.searchId === null) return;
  giveUp(tab.searchId, tab.searching);
}
