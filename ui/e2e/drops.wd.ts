// Files dragged onto the real window from another X client: a small GTK
// drag source of the test's own, driven with xdotool under Xvfb.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, type Fixture } from './support';
import { closeWindow, openWindow, type Driver, type Session } from './webdriver';

let fx: Fixture;
let driver: Driver;
let s: Session;
let source: ChildProcess | null = null;

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

beforeAll(async () => {
  fx = makeFixture();
  const bin = join(fx.root, 'drag_source');
  execFileSync('sh', ['-c', `cc -o "$1" "$2" $(pkg-config --cflags --libs gtk+-3.0)`, 'cc', bin, join(__dirname, 'fixtures/drag_source.c')]);
  writeFileSync(join(fx.root, 'dragged.txt'), 'from outside');
  ({ driver, s } = await openWindow(fx.env, fx.folder));
  source = spawn(bin, [join(fx.root, 'dragged.txt')], { env: fx.env, stdio: 'ignore' });
  await sleep(1500);
});

afterAll(async () => {
  source?.kill();
  await closeWindow(driver, s);
  fx?.cleanup();
});

// Where the window's client area lies on the screen.
function windowOrigin(): { x: number; y: number } {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { env: fx.env }).toString();
  const m = / - Tessel": \("tessel" "Tessel"\)\s+\d+x\d+\+(\d+)\+(\d+)/.exec(tree);
  if (!m) throw new Error(`no Tessel window in\n${tree}`);
  return { x: Number(m[1]), y: Number(m[2]) };
}

describe('files dropped from another program', () => {
  it('are copied into the folder row under the pointer', async () => {
    // The first start's welcome dialog covers the lists.
    await s.execute("document.querySelector('.dialog .dlg-foot .btn.primary')?.click()");
    await s.waitFor("return document.querySelector('.dialog') === null");
    const rect = await s.execute(
      `const r = [...document.querySelectorAll('.pane[data-pane="0"] .row')].find(e => e.querySelector('.nm')?.textContent === 'Sub Folder').getBoundingClientRect();
       return { x: r.x + 60, y: r.y + r.height / 2 };`,
    );
    const o = windowOrigin();
    const x = Math.round(o.x + rect.x);
    const y = Math.round(o.y + rect.y);
    execFileSync(
      'xdotool',
      ['mousemove', '100', '50', 'mousedown', '1', 'sleep', '0.3', 'mousemove', '120', '60', 'sleep', '0.3', 'mousemove', '400', '300', 'sleep', '0.3',
        'mousemove', String(x - 5), String(y), 'sleep', '0.4', 'mousemove', String(x), String(y), 'sleep', '0.5'],
      { env: fx.env },
    );
    // Under load the drag protocol may need a few more motions before the
    // window reports the pointer over it.
    const hovered = "return document.querySelector('.drop-hover .nm')?.textContent ?? null";
    let highlighted = await s.execute(hovered);
    for (let i = 0; i < 20 && highlighted === null; i++) {
      execFileSync('xdotool', ['mousemove', String(x + (i % 2)), String(y), 'sleep', '0.2'], { env: fx.env });
      highlighted = await s.execute(hovered);
    }
    execFileSync('xdotool', ['mouseup', '1'], { env: fx.env });
    const target = join(fx.folder, 'Sub Folder', 'dragged.txt');
    for (let i = 0; i < 50 && !existsSync(target); i++) await sleep(100);
    expect(highlighted).toBe('Sub Folder');
    expect(existsSync(target)).toBe(true);
    expect(existsSync(join(fx.root, 'dragged.txt'))).toBe(true);
  });
});
