import { describe, expect, it } from 'vitest';
import { DesktopTransport } from './desktop';
import { HttpTransport, takePageSecret } from './http';

function desktopWindow(extra: Record<string, unknown> = {}): Window {
  return {
    webkit: { messageHandlers: { tessel: { postMessage: async () => '[1,2]' } } },
    __tesselConfig: { mediaBase: 'http://127.0.0.1:5000/KEY' },
    ...extra,
  } as unknown as Window;
}

describe('assetUrl', () => {
  const desktop = new DesktopTransport(desktopWindow());
  const http = new HttpTransport('', 'f00d');
  const cases: [string, string, string][] = [
    ['/home/ann/pic.png', 'asset://localhost/home/ann/pic.png', '/file/home/ann/pic.png'],
    ['/home/ann/My Song #1.MP3', 'http://127.0.0.1:5000/KEY/home/ann/My%20Song%20%231.MP3', '/file/home/ann/My%20Song%20%231.MP3'],
    ['/v/clip.webm', 'http://127.0.0.1:5000/KEY/v/clip.webm', '/file/v/clip.webm'],
    ['/a/100%?.pdf', 'asset://localhost/a/100%25%3F.pdf', '/file/a/100%25%3F.pdf'],
    ['/a/.mp3', 'asset://localhost/a/.mp3', '/file/a/.mp3'], // a hidden name, not an extension
    // A name that is not UTF-8 goes out as its bytes; a real pair stays a character.
    ['/a/x\udcff.png', 'asset://localhost/a/x%FF.png', '/file/a/x%FF.png'],
    ['/a/\ud83d\ude00\udc80.png', 'asset://localhost/a/%F0%9F%98%80%80.png', '/file/a/%F0%9F%98%80%80.png'],
  ];
  for (const [path, window, served] of cases) {
    it(path, () => {
      expect(desktop.assetUrl(path)).toBe(window);
      expect(http.assetUrl(path)).toBe(`${served}?k=f00d`);
    });
  }
});

describe('the page secret of tessel serve', () => {
  function fakeWindow(hash: string, stored: Record<string, string> = {}) {
    const store = (init: Record<string, string>) => {
      const map = new Map(Object.entries(init));
      return {
        map,
        getItem: (k: string) => map.get(k) ?? null,
        setItem: (k: string, v: string) => void map.set(k, v),
      };
    };
    const win = {
      location: { hash, pathname: '/', search: '' },
      history: { state: null, replaceState: (_s: unknown, _t: string, url: string) => (win.replaced = url) },
      sessionStorage: store(stored),
      localStorage: store({}),
      replaced: null as string | null,
    };
    return win;
  }

  it('is taken from the fragment, which leaves the address', () => {
    const win = fakeWindow('#k=abc123');
    expect(takePageSecret(win as unknown as Window)).toBe('abc123');
    expect(win.replaced).toBe('/');
    expect(win.sessionStorage.map.get('tessel.serve.secret')).toBe('abc123');
    expect(win.localStorage.map.get('tessel.serve.secret')).toBe('abc123');
  });

  it('is kept for a reload of the tab', () => {
    const win = fakeWindow('', { 'tessel.serve.secret': 'abc123' });
    expect(takePageSecret(win as unknown as Window)).toBe('abc123');
    expect(win.replaced).toBeNull();
  });

  it('travels as a header on calls', async () => {
    let sent: Headers | null = null;
    const realFetch = globalThis.fetch;
    globalThis.fetch = (async (_url: string, init: RequestInit) => {
      sent = new Headers(init.headers);
      return new Response('{"ok":1}');
    }) as typeof fetch;
    try {
      expect(await new HttpTransport('', 'f00d').call('x', {})).toBe(1);
    } finally {
      globalThis.fetch = realFetch;
    }
    expect(sent!.get('X-Tessel-Secret')).toBe('f00d');
  });
});

describe('DesktopTransport', () => {
  it('parses the JSON text of a reply', async () => {
    expect(await new DesktopTransport(desktopWindow()).call('x', {})).toEqual([1, 2]);
  });

  it('rejects with the message text of a failed call', async () => {
    const win = desktopWindow({
      webkit: { messageHandlers: { tessel: { postMessage: async () => Promise.reject(new Error('No such folder.')) } } },
    });
    await expect(new DesktopTransport(win).call('x', {})).rejects.toBe('No such folder.');
  });

  it('hands over events that came before the page subscribed, then live ones, in order', async () => {
    const win = desktopWindow({ __tesselPendingEvents: [['job', { id: 1 }]] });
    const t = new DesktopTransport(win);
    const heard: unknown[] = [];
    t.listen('job', (p) => heard.push(p));
    await Promise.resolve();
    win.__tesselEvents!([['job', { id: 2 }], ['search', { id: 3 }]]);
    expect(heard).toEqual([{ id: 1 }, { id: 2 }]);
  });

  it('reports file drops from the window', () => {
    const win = desktopWindow();
    const t = new DesktopTransport(win);
    const drops: unknown[] = [];
    const stop = t.onFileDrop((d) => drops.push(d));
    win.__tesselDrop!({ type: 'over', x: 5, y: 6, paths: [] });
    win.__tesselDrop!({ type: 'drop', x: 5, y: 6, paths: ['/a b/c.txt'] });
    stop();
    win.__tesselDrop!({ type: 'leave', x: 0, y: 0, paths: [] });
    expect(drops).toEqual([
      { type: 'over', x: 5, y: 6, paths: [] },
      { type: 'drop', x: 5, y: 6, paths: ['/a b/c.txt'] },
    ]);
  });
});
