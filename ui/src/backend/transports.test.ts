import { describe, expect, it } from 'vitest';
import { DesktopTransport } from './desktop';
import { HttpTransport } from './http';

function desktopWindow(extra: Record<string, unknown> = {}): Window {
  return {
    webkit: { messageHandlers: { tessel: { postMessage: async () => '[1,2]' } } },
    __tesselConfig: { mediaBase: 'http://127.0.0.1:5000/KEY' },
    ...extra,
  } as unknown as Window;
}

describe('assetUrl', () => {
  const desktop = new DesktopTransport(desktopWindow());
  const http = new HttpTransport();
  const cases: [string, string, string][] = [
    ['/home/ann/pic.png', 'asset://localhost/home/ann/pic.png', '/file/home/ann/pic.png'],
    ['/home/ann/My Song #1.MP3', 'http://127.0.0.1:5000/KEY/home/ann/My%20Song%20%231.MP3', '/file/home/ann/My%20Song%20%231.MP3'],
    ['/v/clip.webm', 'http://127.0.0.1:5000/KEY/v/clip.webm', '/file/v/clip.webm'],
    ['/a/100%?.pdf', 'asset://localhost/a/100%25%3F.pdf', '/file/a/100%25%3F.pdf'],
    ['/a/.mp3', 'asset://localhost/a/.mp3', '/file/a/.mp3'], // a hidden name, not an extension
  ];
  for (const [path, window, served] of cases) {
    it(path, () => {
      expect(desktop.assetUrl(path)).toBe(window);
      expect(http.assetUrl(path)).toBe(served);
    });
  }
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
