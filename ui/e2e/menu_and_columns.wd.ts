// The window's keyboard route to a row's menu: the Menu key and Shift+F10,
// pressed as real keys, open the page's menu of the focused row at that row
// (never the engine's menu, never at the pointer), and Shift+F10 leaves the
// mode alone; the engine's own menu never opens. Also the columns of two
// panes in the window at its default size, and the order of names under the
// C locale (collation and numbers never follow a C/POSIX process locale).
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, type Fixture } from './support';
import { closeWindow, openWindow, type Driver, type Session } from './webdriver';
import { makeFlatFolder } from './data_maker.mjs';

let fx: Fixture;
let driver: Driver;
let s: Session;
let thousand: string;

beforeAll(async () => {
  fx = makeFixture();
  for (const name of ['beta.txt', 'Alpha.txt', 'apple.txt', 'Zed.txt']) writeFileSync(join(fx.folder, name), 'x');
  thousand = makeFlatFolder(join(fx.root, 'thousand'), { files: 1200, name: (i) => `f${i}` });
  Object.assign(fx.env, { LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', LANGUAGE: undefined });
  ({ driver, s } = await openWindow(fx.env, fx.folder));
});

afterAll(async () => {
  await closeWindow(driver, s);
  fx?.cleanup();
});

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { env: fx.env }).toString().trim();
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('the Menu key and Shift+F10', () => {
  it("open the focused row's menu at the row", async () => {
    const id = xdotool('search', '--onlyvisible', '--name', ' - Tessel$').split('\n')[0];
    const rect = await s.execute(
      `const r = [...document.querySelectorAll('.pane[data-pane="0"] .row')].find((e) => e.querySelector('.nm').textContent === 'notes.txt').getBoundingClientRect();
       return [r.left, r.top, r.width, r.height];`,
    );
    const advanced = await s.execute("return document.body.classList.contains('advanced')");
    for (const key of ['Menu', 'shift+F10']) {
      xdotool('mousemove', '--window', id, String(Math.round(rect[0] + 30)), String(Math.round(rect[1] + rect[3] / 2)), 'click', '1');
      await pause(300);
      // The pointer goes far away: a menu placed by it would open there.
      xdotool('mousemove', '--window', id, '900', '700');
      xdotool('windowfocus', '--sync', id);
      xdotool('key', key);
      await pause(500);
      const menu = await s.execute(
        `const m = document.querySelector('.menu[data-level="0"]');
         if (!m) return null;
         const r = m.getBoundingClientRect();
         return { x: r.left, y: r.top, labels: [...m.querySelectorAll('.menu-label')].map((l) => l.textContent) };`,
      );
      expect(menu, key).not.toBeNull();
      expect(menu.labels, key).toContain('Rename');
      expect(Math.abs(menu.x - (rect[0] + 24)), key).toBeLessThanOrEqual(1);
      expect(menu.y, key).toBeLessThanOrEqual(rect[1] + rect[3] + 1);
      xdotool('key', 'Escape');
      await pause(200);
    }
    expect(await s.execute("return document.body.classList.contains('advanced')")).toBe(advanced);
  });
});

describe('two panes in the window at its default size', () => {
  it('each show Name, Date modified and Size beside the preview pane', async () => {
    const heads = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const t = window.tessel;
       if (!document.body.classList.contains('advanced')) t.commands.run('mode.toggle');
       // Both panes show the folder (the second one may start on This PC).
       t.commands.run('folder.open', { pane: 1, target: arguments[0] });
       const read = () => ({
         size: [innerWidth, innerHeight],
         preview: document.querySelector('.preview')?.offsetParent != null,
         panes: [0, 1].map((i) => [...document.querySelectorAll('.pane[data-pane="' + i + '"] .colhead button')]
           .filter((b) => b.offsetParent !== null)
           .map((b) => [b.textContent.replace(/[▲▼]/, '').trim(), Math.round(b.getBoundingClientRect().width)])),
       });
       // Until both panes have loaded and drawn their heads.
       let tries = 0;
       const look = () => {
         const now = read();
         if (now.panes.every((p) => p.length > 0) || ++tries > 50) setTimeout(() => done(read()), 200);
         else setTimeout(look, 100);
       };
       look();`,
      [fx.folder],
    );
    expect(heads.size).toEqual([1320, 820]);
    expect(heads.preview).toBe(true);
    for (const pane of heads.panes) {
      expect(pane.map((h: [string, number]) => h[0])).toEqual(['Name', 'Date modified', 'Size']);
      expect(pane[0][1]).toBeGreaterThanOrEqual(140);
      expect(pane.slice(1).map((h: [string, number]) => h[1])).toEqual([146, 74]);
    }
  });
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
    await s.execute("window.tessel.commands.run('folder.open', { pane: 0, target: arguments[0] })", [thousand]);
    const line = await s.waitFor(
      `const info = document.querySelector('.pane[data-pane="0"] .info').textContent;
       return document.querySelector('.pane[data-pane="0"] .pathbar').dataset.path === ${JSON.stringify(thousand)} && info !== 'Loading…' ? info : null;`,
    );
    expect(line).toBe('1,200 items');
    await s.execute("window.tessel.commands.run('nav.back', { pane: 0 })");
    await s.waitFor(`return document.querySelector('.pane[data-pane="0"] .pathbar').dataset.path === ${JSON.stringify(fx.folder)}`);
  });
});

describe("the engine's context menu", () => {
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
