// The window's keyboard route to a row's menu: the Menu key and Shift+F10,
// pressed as real keys, open the page's menu of the focused row at that row
// (never the engine's menu, never at the pointer), and Shift+F10 leaves the
// mode alone. Also the columns of two panes in the window at its default size.
import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, type Fixture } from './support';
import { closeWindow, openWindow, type Driver, type Session } from './webdriver';

let fx: Fixture;
let driver: Driver;
let s: Session;

beforeAll(async () => {
  fx = makeFixture();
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
    const advanced = await s.execute('return window.tessel.page.settings.advanced');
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
    expect(await s.execute('return window.tessel.page.settings.advanced')).toBe(advanced);
  });
});

describe('two panes in the window at its default size', () => {
  it('each show Name, Date modified and Size beside the preview pane', async () => {
    const heads = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const t = window.tessel;
       t.actions.setAdvanced(true);
       // Both panes show the folder (the second one may start on This PC).
       t.actions.openDir(arguments[0], t.page.panes[1]);
       const read = () => ({
         size: [innerWidth, innerHeight],
         preview: window.tessel.page.settings.preview,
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
