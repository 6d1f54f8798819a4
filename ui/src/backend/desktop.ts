// The desktop window's bridge: WebKit script message handlers with replies
// for commands and shell requests; events and drops pushed in by the shell.
import {
  Listeners,
  encodePath,
  messageOf,
  type Channel,
  type DropHandler,
  type EventHandler,
  type FileDrop,
  type ListingReceiver,
  type Transport,
} from './transport';
import { ListingParts, WIRE_COMMANDS, WIRE_FORM_COMMAND } from './wire';

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

export interface DesktopConfig {
  // Base of the loopback file route for audio and video, token included.
  mediaBase: string;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
    __tesselConfig?: DesktopConfig;
    __tesselEvents?: (batch: [Channel, unknown][]) => void;
    __tesselPendingEvents?: [Channel, unknown][];
    __tesselDrop?: (drop: FileDrop) => void;
    __tesselPart?: (call: number, text: string) => void;
  }
}

// WebKitGTK cannot play media from a custom scheme: audio and video go
// through the loopback file route instead of asset:.
const MEDIA_EXTENSIONS = new Set([
  'mp3', 'wav', 'ogg', 'oga', 'opus', 'flac', 'm4a', 'aac', 'weba',
  'mp4', 'm4v', 'webm', 'ogv', 'mov', 'mkv', 'avi', '3gp',
]);

function extensionOf(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

export function hasDesktopBridge(win: Window): boolean {
  return typeof win.webkit?.messageHandlers?.tessel?.postMessage === 'function';
}

export class DesktopTransport implements Transport {
  readonly kind = 'desktop' as const;
  private readonly events = new Listeners<Channel, EventHandler>();
  private readonly drops = new Listeners<'drop', DropHandler>();
  // The listings under way, by call number: each takes its parts' text.
  private readonly listings = new Map<number, (text: string) => void>();
  private lastListing = 0;

  constructor(private readonly win: Window) {
    // Events that came before the page subscribed are handed over once the
    // start-up code has subscribed.
    const early = win.__tesselPendingEvents ?? [];
    win.__tesselPendingEvents = [];
    win.__tesselEvents = (batch) => {
      for (const [channel, payload] of batch) this.events.emit(channel, payload);
    };
    if (early.length > 0) queueMicrotask(() => win.__tesselEvents?.(early));
    win.__tesselDrop = (drop) => this.drops.emit('drop', drop);
    win.__tesselPart = (call, text) => this.listings.get(call)?.(text);
  }

  private handler(name: string): MessageHandler {
    const h = this.win.webkit?.messageHandlers?.[name];
    if (!h) throw new Error('The window bridge is missing.');
    return h;
  }

  async call(command: string, args: Record<string, unknown>, receiver?: ListingReceiver): Promise<unknown> {
    if (WIRE_COMMANDS.has(command)) return this.callListing(command, args, receiver);
    let text: unknown;
    try {
      text = await this.handler('tessel').postMessage([command, JSON.stringify(args)]);
    } catch (err) {
      throw messageOf(err);
    }
    return JSON.parse(String(text));
  }

  // A listing comes in its compact form and in parts: the shell hands each
  // part to the page as the folder is read, where it is expanded at once,
  // and answers [parts sent, the last part].
  private async callListing(command: string, args: Record<string, unknown>, receiver?: ListingReceiver): Promise<unknown> {
    const call = ++this.lastListing;
    const parts = new ListingParts(command, receiver, 'The window answered a listing in a form Tessel does not know.');
    const take = (text: string) => parts.add(JSON.parse(text));
    let failure: unknown = null;
    this.listings.set(call, (text) => {
      if (failure !== null) return;
      try {
        take(text);
      } catch (err) {
        failure = err;
      }
    });
    let answer: unknown;
    try {
      answer = await this.handler('tessel').postMessage([WIRE_FORM_COMMAND, JSON.stringify(args), call]);
    } catch (err) {
      throw messageOf(err);
    } finally {
      this.listings.delete(call);
    }
    if (failure !== null) throw messageOf(failure);
    if (!Array.isArray(answer) || answer[0] !== parts.count) {
      throw 'Part of the listing was lost on its way to the window. Refresh to read the folder again.';
    }
    take(String(answer[1]));
    return parts.whole();
  }

  listen(channel: Channel, handler: EventHandler): () => void {
    return this.events.add(channel, handler);
  }

  assetUrl(path: string): string {
    const media = this.win.__tesselConfig?.mediaBase;
    if (media && MEDIA_EXTENSIONS.has(extensionOf(path))) return media + encodePath(path);
    return 'asset://localhost' + encodePath(path);
  }

  async pickFolder(title: string): Promise<string | null> {
    try {
      const answer = await this.handler('tesselShell').postMessage(['pickFolder', title]);
      return typeof answer === 'string' && answer !== '' ? answer : null;
    } catch (err) {
      throw messageOf(err);
    }
  }

  onFileDrop(handler: DropHandler): () => void {
    return this.drops.add('drop', handler);
  }
}
