// `tessel serve`: commands are POSTed as JSON to /call/NAME, events arrive
// as server-sent events on /events, local files come from /file/PATH. The
// session cookie set when the printed address was opened authorises them.
import {
  Listeners,
  encodePath,
  type Channel,
  type DropHandler,
  type EventHandler,
  type Transport,
} from './transport';

const CHANNELS: Channel[] = ['job', 'search'];

export class HttpTransport implements Transport {
  readonly kind = 'http' as const;
  private readonly events = new Listeners<Channel, EventHandler>();
  private source: EventSource | null = null;

  constructor(private readonly base = '') {}

  async call(command: string, args: Record<string, unknown>): Promise<unknown> {
    let response: Response;
    try {
      response = await fetch(`${this.base}/call/${encodeURIComponent(command)}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(args),
        credentials: 'same-origin',
      });
    } catch {
      throw 'Tessel is not reachable. Is `tessel serve` still running?';
    }
    const text = await response.text();
    let answer: { ok?: unknown; err?: unknown };
    try {
      answer = JSON.parse(text);
    } catch {
      throw text.trim() || `The server answered ${response.status}.`;
    }
    if ('err' in answer) throw String(answer.err);
    return answer.ok;
  }

  listen(channel: Channel, handler: EventHandler): () => void {
    this.connect();
    return this.events.add(channel, handler);
  }

  private connect(): void {
    if (this.source) return;
    const source = new EventSource(`${this.base}/events`);
    for (const channel of CHANNELS) {
      source.addEventListener(channel, (e) => {
        this.events.emit(channel, JSON.parse((e as MessageEvent<string>).data));
      });
    }
    this.source = source;
  }

  assetUrl(path: string): string {
    return `${this.base}/file${encodePath(path)}`;
  }

  // A browser has no native folder picker for the page; callers offer the
  // typed path instead.
  async pickFolder(): Promise<string | null> {
    return null;
  }

  onFileDrop(_handler: DropHandler): () => void {
    return () => {};
  }
}
