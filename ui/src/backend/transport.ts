// A transport carries the page's calls and events to one kind of backend:
// the desktop window's bridge, `tessel serve` over HTTP, or the demo backend.

export type Channel = 'job' | 'search';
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

export interface Transport {
  readonly kind: 'desktop' | 'http' | 'demo';
  // Resolves with the command's result; rejects with its message (text).
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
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

// Percent-encodes each segment of an absolute path, so that relative links
// inside a served web page resolve next to it.
export function encodePath(path: string): string {
  return path
    .split('/')
    .map((segment) => encodeURIComponent(segment))
    .join('/');
}
