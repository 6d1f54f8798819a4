// `tessel serve`: commands are POSTed as JSON to /call/NAME, events arrive
// as server-sent events on /events, local files come from /file/PATH. The
// session cookie set when the printed address was opened lets the browser
// in, but a browser sends that cookie to every server on 127.0.0.1, so each
// of these also carries the page secret: the server handed it to this page
// alone, in the address's fragment, right after signing in. It is kept in
// this origin's storage (no other port's page can read it): a header on
// calls, a query parameter where the browser sends no headers.
import {
  Listeners,
  encodePath,
  type Channel,
  type DropHandler,
  type EventHandler,
  type ListingReceiver,
  type Transport,
} from './transport';
import { ListingParts, WIRE_COMMANDS, WIRE_FORM, fromWire } from './wire';

const CHANNELS: Channel[] = ['job', 'job_queue', 'search', 'folder'];
const SECRET_KEY = 'tessel.serve.secret';
const SECRET_HEADER = 'X-Tessel-Secret';
// Asks for a listing's compact form; the transport expands it.
const WIRE_HEADER = 'X-Tessel-Wire';

// Storage may be refused (privacy settings); the secret then lives as long
// as the page.
function storageOf(win: Window, kind: 'sessionStorage' | 'localStorage'): Storage | null {
  try {
    return win[kind];
  } catch {
    return null;
  }
}

// Takes the secret from the address's fragment (and drops it from the
// address bar and the history), else from the tab's or the origin's storage.
export function takePageSecret(win: Window): string {
  const session = storageOf(win, 'sessionStorage');
  const local = storageOf(win, 'localStorage');
  const fromHash = /^#k=([0-9a-f]+)$/.exec(win.location.hash)?.[1];
  if (fromHash) win.history.replaceState(win.history.state, '', win.location.pathname + win.location.search);
  const secret = fromHash ?? session?.getItem(SECRET_KEY) ?? local?.getItem(SECRET_KEY) ?? '';
  if (secret) {
    session?.setItem(SECRET_KEY, secret);
    local?.setItem(SECRET_KEY, secret); // for tabs opened later
  }
  return secret;
}

// A large compact listing comes in parts, one answer per line, written as
// the folder is read: each is expanded as it arrives.
const PARTS_TYPE = 'application/x-ndjson';

// The value of one answer's text, or its message thrown.
function okOf(text: string, status: number): unknown {
  let answer: { ok?: unknown; err?: unknown };
  try {
    answer = JSON.parse(text);
  } catch {
    throw text.trim() || `The server answered ${status}.`;
  }
  if ('err' in answer) throw String(answer.err);
  return answer.ok;
}

async function readParts(
  command: string,
  body: ReadableStream<Uint8Array>,
  receiver?: ListingReceiver,
): Promise<unknown> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  const parts = new ListingParts(command, receiver, 'The server answered a listing in a form Tessel does not know.');
  // The text after the last line feed; pieces are joined only once a line
  // is whole.
  let pending: string[] = [];
  const take = (line: string) => parts.add(okOf(line, 200));
  for (;;) {
    let chunk: ReadableStreamReadResult<Uint8Array>;
    try {
      chunk = await reader.read();
    } catch {
      throw 'Tessel is not reachable. Is `tessel serve` still running?';
    }
    if (chunk.done) break;
    let text = decoder.decode(chunk.value, { stream: true });
    let end: number;
    while ((end = text.indexOf('\n')) >= 0) {
      pending.push(text.slice(0, end));
      take(pending.join(''));
      pending = [];
      text = text.slice(end + 1);
    }
    if (text) pending.push(text);
  }
  const rest = decoder.decode();
  if (rest) pending.push(rest);
  // The last line is the answer itself, with no line feed after it: a
  // stream that ends without one was cut short.
  if (pending.length === 0) throw 'Tessel is not reachable. Is `tessel serve` still running?';
  take(pending.join(''));
  return parts.whole();
}

export class HttpTransport implements Transport {
  readonly kind = 'http' as const;
  private readonly events = new Listeners<Channel, EventHandler>();
  private source: EventSource | null = null;

  constructor(
    private readonly base = '',
    private readonly secret = '',
  ) {}

  async call(command: string, args: Record<string, unknown>, receiver?: ListingReceiver): Promise<unknown> {
    let response: Response;
    const headers: Record<string, string> = { 'Content-Type': 'application/json', [SECRET_HEADER]: this.secret };
    if (WIRE_COMMANDS.has(command)) headers[WIRE_HEADER] = WIRE_FORM;
    try {
      response = await fetch(`${this.base}/call/${encodeURIComponent(command)}`, {
        method: 'POST',
        headers,
        body: JSON.stringify(args),
        credentials: 'same-origin',
      });
    } catch {
      throw 'Tessel is not reachable. Is `tessel serve` still running?';
    }
    if (response.headers.get('Content-Type')?.startsWith(PARTS_TYPE) && response.body) {
      return readParts(command, response.body, receiver);
    }
    const text = await response.text();
    return fromWire(command, okOf(text, response.status), receiver);
  }

  listen(channel: Channel, handler: EventHandler): () => void {
    this.connect();
    return this.events.add(channel, handler);
  }

  private connect(): void {
    if (this.source) return;
    const source = new EventSource(`${this.base}/events?k=${this.secret}`);
    for (const channel of CHANNELS) {
      source.addEventListener(channel, (e) => {
        this.events.emit(channel, JSON.parse((e as MessageEvent<string>).data));
      });
    }
    this.source = source;
  }

  assetUrl(path: string): string {
    return `${this.base}/file${encodePath(path)}?k=${this.secret}`;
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
