// A virtual list: elements for the visible window of items only (plus four
// lines each side), one spacer for the scroll height. A row element is made
// once by makeRow and refilled by fillRow as the window moves, so a redraw
// for a scroll, a selection or a focus change never replaces the element
// under the pointer. Layout is read first and written after; new elements go
// in with one insertion. Used by the file list; made to serve any long list
// (jobs, search results, compare rows, hex lines).

/** The layout of the items: one per line, or tiles of perLine per line. */
export interface ListLayout {
  lineHeight: number;
  perLine: number;
  /** Tiles: each line holds perLine items of tileWidth. */
  tileWidth: number;
}

/** A drawn row: its element, the shape it was made for, and the item index it shows. */
export interface Slot {
  node: HTMLElement;
  shape: string;
  index: number;
}

export interface RowMaker<T, S extends Slot> {
  /** Items of different shapes need different elements (a view switch). */
  shapeOf(item: T): string;
  makeRow(shape: string): S;
  /** Refills a slot; `place` is the style text positioning it. */
  fillRow(slot: S, item: T, index: number, place: string): void;
}

export class VirtualList<T, S extends Slot> {
  slots: S[] = [];
  private spacerHeight = -1;

  constructor(
    readonly host: HTMLElement,
    readonly spacer: HTMLElement,
    private readonly maker: RowMaker<T, S>,
  ) {}

  /** Draws the items in the visible window; answers the elements made new (already inserted). */
  render(items: readonly T[], layout: ListLayout, extra: HTMLElement[] = []): void {
    // Reads.
    const top = this.host.scrollTop;
    const height = this.host.clientHeight || 600;
    // Writes.
    const { lineHeight, perLine, tileWidth } = layout;
    const lines = Math.ceil(items.length / perLine);
    const spacerHeight = lines * lineHeight + 8;
    if (this.spacerHeight !== spacerHeight) {
      this.spacer.style.height = `${spacerHeight}px`;
      this.spacerHeight = spacerHeight;
    }
    const first = Math.max(0, Math.floor(top / lineHeight) - 4);
    const last = Math.min(lines, Math.ceil((top + height) / lineHeight) + 4);
    const begin = Math.min(first * perLine, items.length);
    const end = Math.min(last * perLine, items.length);
    const count = Math.max(0, end - begin);
    const slots = this.slots;
    // Slots of another shape are dropped with all after them.
    let keep = Math.min(slots.length, count);
    for (let k = 0; k < keep; k++) {
      if (slots[k].shape !== this.maker.shapeOf(items[begin + k])) {
        keep = k;
        break;
      }
    }
    for (let k = keep; k < slots.length; k++) slots[k].node.remove();
    slots.length = keep;
    const fresh: HTMLElement[] = [];
    const tiles = tileWidth > 0;
    for (let k = 0; k < count; k++) {
      const i = begin + k;
      const item = items[i];
      let slot = slots[k];
      if (slot === undefined) {
        slot = this.maker.makeRow(this.maker.shapeOf(item));
        slots.push(slot);
        fresh.push(slot.node);
      }
      const line = Math.floor(i / perLine);
      const col = i - line * perLine;
      const place = tiles
        ? `top:${line * lineHeight}px;left:${6 + col * tileWidth}px;width:${tileWidth - 8}px;height:${lineHeight - 8}px`
        : `top:${line * lineHeight}px;height:${lineHeight}px`;
      this.maker.fillRow(slot, item, i, place);
    }
    fresh.push(...extra);
    if (fresh.length > 0) {
      const after = keep > 0 ? slots[keep - 1].node : null;
      if (after !== null) after.after(...fresh);
      else this.host.append(...fresh);
    }
  }

  /** Scrolls the least amount that shows item `index`; answers the new scroll position. */
  reveal(index: number, layout: ListLayout): number {
    const top = Math.floor(index / layout.perLine) * layout.lineHeight;
    const list = this.host;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + layout.lineHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + layout.lineHeight - list.clientHeight;
    return list.scrollTop;
  }

  /** The drawn slot showing item `index`, if any. */
  slotAt(index: number): S | undefined {
    return this.slots.find((s) => s.index === index);
  }
}
