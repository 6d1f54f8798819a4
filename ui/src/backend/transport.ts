// A transport carries the page's calls and events to one kind of backend:
// the desktop window's bridge, `tessel serve` over HTTP, or the demo backend.

export type Channel = 'job' | 'job_queue' | 'search' | 'folder';
export type EventHandler = (payload: unknown) => void;

// A file-drop report from the desktop window: files dragged from outside
// hover ("over"), are dropped ("drop", with their paths) or leave ("leave").
export interface FileDrop {
  type: 'over' | 'drop' | 'leave';
  x: number;
  y: number;
  paths: string[];
}
export type DropHandler = (drop: FileDrop) => void;

/** What the caller of a listing may take besides the whole list. */
export interface ListingReceiver {
  /** Each part, expanded, as it arrives (a transport that carries a listing in parts). */
  part?(entries: unknown[]): void;
  /** The whole list's order (indices into it), when the call asked for one and the backend gave it. */
  order?(order: number[]): void;
}

export interface Transport {
  readonly kind: 'desktop' | 'http' | 'demo';
  // Resolves with the command's result; rejects with its message (text).
  // A listing's parts and order, where the transport carries them, go to
  // `receiver` before the call resolves with the whole list.
  call(command: string, args: Record<string, unknown>, receiver?: ListingReceiver): Promise<unknown>;
  listen(channel: Channel, handler: EventHandler): () => void;
  assetUrl(path: string): string;
  pickFolder(title: string): Promise<string | null>;
  onFileDrop(handler: DropHandler): () => void;
}

// Handlers per channel; delivery never lets one handler's fault stop the rest.
export class Listeners<K extends string, H extends (arg: never) => void> {
  private readonly map = new Map<K, Set<H>>();

  add(key: K, handler: H): () => void {
    let set = this.map.get(key);
    if (!set) {
      set = new Set();
      this.map.set(key, set);
    }
    set.add(handler);
    return () => set.delete(handler);
  }

  emit(key: K, arg: Parameters<H>[0]): void {
    for (const handler of this.map.get(key) ?? []) {
      try {
        handler(arg as never);
      } catch (err) {
        console.error(err);
      }
    }
  }

  count(key: K): number {
    return this.map.get(key)?.size ?? 0;
  }
}

// Every rejection the page sees is plain text, shown unchanged.
export function messageOf(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  return String(err);
}

// A name that is not UTF-8 carries each of its stray bytes as a lone
// surrogate U+DC80..U+DCFF (never the second half of a pair).
const STRAY_BYTE = /(?<![\uD800-\uDBFF])[\uDC80-\uDCFF]/g;

// Percent-encodes a segment; stray bytes go out as the bytes themselves.
function encodeSegment(segment: string): string {
  let out = '';
  let last = 0;
  for (const m of segment.matchAll(STRAY_BYTE)) {
    const byte = m[0].charCodeAt(0) - 0xdc00;
    out += encodeURIComponent(segment.slice(last, m.index)) + '%' + byte.toString(16).toUpperCase();
    last = m.index! + 1;
  }
  return out + encodeURIComponent(segment.slice(last));
}

// Percent-encodes each segment of an absolute path, so that relative links
// inside a served web page resolve next to it.
export function encodePath(path: string): string {
  return path.split('/').map(encodeSegment).join('/');
}
