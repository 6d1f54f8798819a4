// Search events that arrived before any tab knew their search's id. A
// search's first batches can beat the answer of `search_start`, so they wait
// here until the tab that started it claims them.
//
// What is kept, and for how long: events of an id nobody claimed are kept
// until the search's final event has arrived and then for KEEP_AFTER_DONE_MS
// more (time enough for a slow `search_start` answer); after that no tab can
// ask for them any more and they are dropped. Ids a tab gave up (it moved on
// before or while its search ran) are not stored at all: their events are
// dropped as they come, and the id is forgotten at its final event. Pure: the
// timer functions are handed in.

import type { SearchEvent } from '../backend/types';

export const KEEP_AFTER_DONE_MS = 5000;

export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export class PendingSearches {
  /** Events by search id, in arrival order. */
  readonly events = new Map<number, SearchEvent[]>();
  private readonly drops = new Map<number, unknown>();
  private readonly abandoned = new Set<number>();

  constructor(private readonly timers: Timers = realTimers) {}

  /** Keeps an event no tab waits for (or drops it, for a given-up id). */
  hold(event: SearchEvent): void {
    const id = event.id;
    if (this.abandoned.has(id)) {
      if (event.done) this.abandoned.delete(id);
      return;
    }
    let list = this.events.get(id);
    if (!list) this.events.set(id, (list = []));
    list.push(event);
    if (event.done && !this.drops.has(id)) {
      this.drops.set(
        id,
        this.timers.set(() => {
          this.drops.delete(id);
          this.events.delete(id);
        }, KEEP_AFTER_DONE_MS),
      );
    }
  }

  /** The waiting events of an id, in arrival order; they leave the store. */
  take(id: number): SearchEvent[] {
    const list = this.events.get(id) ?? [];
    this.events.delete(id);
    const drop = this.drops.get(id);
    if (drop !== undefined) {
      this.timers.clear(drop);
      this.drops.delete(id);
    }
    return list;
  }

  /**
   * No tab will ever ask for this id: what waits goes now, and later events
   * are dropped as they come. `finished` says the final event was seen.
   */
  abandon(id: number, finished = false): void {
    const list = this.take(id);
    if (!finished && !list.some((e) => e.done)) this.abandoned.add(id);
  }

  /** How many ids hold events or are given up (for tests and leak checks). */
  get size(): number {
    return this.events.size + this.abandoned.size;
  }
}
