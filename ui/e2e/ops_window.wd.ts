// One copy through the destination dialog in the real window: "Browse…" is
// there (and only there), and the folder it picks becomes the destination.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, type Fixture } from './support';
import { closeWindow, openWindow, type Driver, type Session } from './webdriver';

let fx: Fixture;
let driver: Driver;
let s: Session;
let dest: string;

beforeAll(async () => {
  fx = makeFixture();
  dest = join(fx.root, 'picked');
  mkdirSync(dest);
  fx.env.TESSEL_TEST_PICK_FOLDER = dest;
  ({ driver, s } = await openWindow(fx.env, fx.folder));
});

afterAll(async () => {
  await closeWindow(driver, s);
  fx?.cleanup();
});

describe('copy in the window', () => {
  it('copies a file to the folder "Browse…" picked', async () => {
    // Close the welcome dialog of a first start, select notes.txt, press F5.
    await s.execute("for (const b of document.querySelectorAll('.dlg-close')) b.click();");
    expect(await s.clickRow('notes.txt')).toBe(true);
    await s.execute(`
      document.querySelector('.pane[data-pane="0"] .list').focus();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'F5', bubbles: true }));
    `);
    await s.waitFor("return document.querySelector('[role=dialog] .dest-browse') !== null");
    expect(await s.execute("return document.querySelector('[role=dialog] h2').textContent")).toBe('Copy notes.txt');
    await s.execute("document.querySelector('[role=dialog] .dest-browse').click()");
    await s.waitFor(`return document.querySelector('[role=dialog] input.field').value === ${JSON.stringify(dest)}`);
    await s.execute("document.querySelector('[role=dialog] .btn.primary').click()");
    await s.waitFor("return [...document.querySelectorAll('.notice .text')].some(e => e.textContent === 'Copy notes.txt to picked: done')");
    expect(existsSync(join(dest, 'notes.txt'))).toBe(true);
    expect(readFileSync(join(dest, 'notes.txt'))).toEqual(readFileSync(join(fx.folder, 'notes.txt')));
  });
});
