// The real window follows the disk: a file another program creates in the
// folder on screen appears in the list by itself.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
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

const rows = (): Promise<string[]> =>
  s.execute("return [...document.querySelectorAll('.pane[data-pane=\"0\"] .row .nm')].map(e => e.textContent)");

describe('a live folder in the window', () => {
  it('shows a file created on disk', async () => {
    expect(await rows()).not.toContain('arrived.txt');
    writeFileSync(join(fx.folder, 'arrived.txt'), 'new');
    await expect.poll(rows, { timeout: 5000 }).toContain('arrived.txt');
  });
});
