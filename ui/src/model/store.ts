// The one way a change reaches the screen. Code that changes state names the
// regions the change affects with invalidate(region, pane); each region's view
// subscribed once at start-up and redraws from the state. Calls run the
// subscribers at once, in subscription order, so the screen is up to date
// when invalidate returns. Pure: no DOM.

/**
 * The regions of the page. `pane` is a whole pane (tab strip, path bar, head,
 * rows, info line); `list` its rows and info line; `marks` only the classes of
 * its drawn rows (selection or focus changed); `active` which pane is active
 * (its mark, the focus outlines, the window title); the others are page-wide.
 */
export type Region = 'pane' | 'list' | 'marks' | 'active' | 'sidebar' | 'commands' | 'status' | 'prompt' | 'search' | 'preview';

/** A pane's index for the pane regions; undefined for page-wide ones. */
export type Listener = (pane?: number) => void;

const listeners = new Map<Region, Listener[]>();

/** Subscribes a view to a region; answers the way to unsubscribe. */
export function subscribe(region: Region, listener: Listener): () => void {
  const list = listeners.get(region) ?? [];
  list.push(listener);
  listeners.set(region, list);
  return () => {
    const at = list.indexOf(listener);
    if (at >= 0) list.splice(at, 1);
  };
}

/** Redraws a region now (for a pane region, the given pane's). */
export function invalidate(region: Region, pane?: number): void {
  for (const listener of listeners.get(region) ?? []) listener(pane);
}
