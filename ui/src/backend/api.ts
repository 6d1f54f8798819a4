// The page's only way to the backend: four functions over the transport
// picked once at start (the window's bridge, `tessel serve`, or the demo).
import { DemoTransport } from './demo';
import { DesktopTransport, hasDesktopBridge } from './desktop';
import { HttpTransport, takePageSecret } from './http';
import {
  messageOf,
  type Channel,
  type DropHandler,
  type EventHandler,
  type ListingReceiver,
  type Transport,
} from './transport';

export type TransportKind = Transport['kind'];

// The desktop bridge when the window provides it; else `tessel serve` when
// the page came over HTTP from a built page; else the demo backend (the
// Vite dev server, a page opened from disk, or ?demo in the address).
export function chooseTransport(win: Window, devServer: boolean): TransportKind {
  if (hasDesktopBridge(win)) return 'desktop';
  if (new URLSearchParams(win.location.search).has('demo')) return 'demo';
  const web = win.location.protocol === 'http:' || win.location.protocol === 'https:';
  return web && !devServer ? 'http' : 'demo';
}

function makeTransport(kind: TransportKind, win: Window): Transport {
  switch (kind) {
    case 'desktop':
      return new DesktopTransport(win);
    case 'http':
      return new HttpTransport('', takePageSecret(win));
    case 'demo':
      return new DemoTransport();
  }
}

let current: Transport | null = null;

export function transport(): Transport {
  current ??= makeTransport(chooseTransport(window, import.meta.env.DEV), window);
  return current;
}

// For tests: run the page's calls through a given transport.
export function useTransport(t: Transport): void {
  current = t;
}

export async function callBackend(
  command: string,
  args: Record<string, unknown> = {},
  receiver?: ListingReceiver,
): Promise<unknown> {
  try {
    return await transport().call(command, args, receiver);
  } catch (err) {
    throw messageOf(err);
  }
}

export function onBackendEvent(channel: Channel, handler: EventHandler): () => void {
  return transport().listen(channel, handler);
}

export function assetUrl(path: string): string {
  return transport().assetUrl(path);
}

export function pickFolder(title: string): Promise<string | null> {
  return transport().pickFolder(title);
}

// Files dragged in from outside the window (desktop window only).
export function onFileDrop(handler: DropHandler): () => void {
  return transport().onFileDrop(handler);
}

// The window follows the document's title.
export function setWindowTitle(title: string): void {
  document.title = title;
}
