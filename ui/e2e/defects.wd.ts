// The window under the C locale and its context menu: collation and numbers
// never follow a C/POSIX process locale, and the engine's own context menu
// never opens.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, PNG, type Fixture } from './support';
import { closeWindow, openWindow, type Driver, type Session } from './webdriver';

let fx: Fixture;
let driver: Driver;
let s: Session;
let thousand: string;
let pics: string;


beforeAll(async () => {
  fx = makeFixture();
  for (const name of ['beta.txt', 'Alpha.txt', 'apple.txt', 'Zed.txt']) writeFileSync(join(fx.folder, name), 'x');
  thousand = join(fx.root, 'thousand');
  mkdirSync(thousand);
  for (let i = 0; i < 1200; i++) writeFileSync(join(thousand, `f${i}`), '');
  pics = join(fx.root, 'pics');
  mkdirSync(pics);
  for (let i = 0; i < 200; i++) writeFileSync(join(pics, `pic ${String(i).padStart(3, '0')}.png`), PNG);
  Object.assign(fx.env, { LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', LANGUAGE: undefined });
  ({ driver, s } = await openWindow(fx.env, fx.folder));
});

afterAll(async () => {
  await closeWindow(driver, s);
  fx?.cleanup();
});

// The window's visible top-level windows (a context menu is one of its own).
function mappedWindows(): number {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { env: fx.env }).toString();
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => m[1]);
  let shown = 0;
  for (const id of ids) {
    const info = execFileSync('xwininfo', ['-id', id], { env: fx.env }).toString();
    if (/Map State: IsViewable/.test(info)) shown += 1;
  }
  return shown;
}

describe('under the C locale', () => {
  it('sorts names without regard to case and groups digits', async () => {
    const names = await s.execute(
      `return [...document.querySelectorAll('.pane[data-pane="0"] .row .nm')].map(e => e.textContent)`,
    );
    expect(names).toEqual(['Sub Folder', 'Alpha.txt', 'apple.txt', 'beta.txt', 'dot.png', 'notes.txt', 'page.html', 'Zed.txt']);
    const line = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const t = window.tessel;
       t.actions.openDir(arguments[0], t.page.panes[0]).then(() =>
         done(document.querySelector('.pane[data-pane="0"] .info').textContent));`,
      [thousand],
    );
    expect(line).toBe('1,200 items');
  });
});

describe('the context menu', () => {
  it('never opens on a right click, even when the page does not refuse it', async () => {
    // The page refuses the menu itself; the shell must refuse it as well.
    await s.execute(
      "window.addEventListener('contextmenu', (e) => e.stopImmediatePropagation(), true)",
    );
    const before = mappedWindows();
    const rect = await s.execute(
      `const r = document.querySelector('.pane[data-pane="0"] .row').getBoundingClientRect();
       return [r.left + 20, r.top + r.height / 2];`,
    );
    const win = await s.send('GET', '/window/rect');
    const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', ' - Tessel$'], { env: fx.env }).toString().trim().split('\n')[0];
    execFileSync('xdotool', ['mousemove', '--window', id, String(Math.round(rect[0])), String(Math.round(rect[1])), 'click', '3'], { env: fx.env });
    await new Promise((r) => setTimeout(r, 700));
    const after = mappedWindows();
    execFileSync('xdotool', ['key', 'Escape'], { env: fx.env });
    expect(win.width).toBeGreaterThan(0);
    expect(after).toBe(before);
  });
});

describe('thumbnails', () => {
  it('come through asset: with validators, 304 while unchanged', async () => {
    const file = join(pics, 'pic 000.png');
    const answer = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const url = window.tessel.assetUrl(arguments[0]);
       (async () => {
         const first = await fetch(url, { cache: 'no-store' });
         const tag = first.headers.get('etag');
         const lm = first.headers.get('last-modified');
         const again = await fetch(url, { cache: 'no-store', headers: { 'If-None-Match': tag } });
         const since = await fetch(url, { cache: 'no-store', headers: { 'If-Modified-Since': lm } });
         done({ status: first.status, cc: first.headers.get('cache-control'), tag, lm, again: again.status, since: since.status });
       })().catch((e) => done(String(e)));`,
      [file],
    );
    expect(answer).toMatchObject({ status: 200, cc: 'no-cache', again: 304, since: 304 });
    expect(answer.tag).toMatch(/^".+"$/);
    expect(answer.lm).toMatch(/ GMT$/);
  });
});
