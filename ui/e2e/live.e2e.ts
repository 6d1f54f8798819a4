// Live folders in Chromium against `tessel serve`: files created, renamed and
// deleted by another program show in the open folder by themselves, without
// losing the selection, the focus or a name being typed; a folder deleted
// from under its tab sends the tab to its parent.
import { mkdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, it } from 'vitest';
import { at, idle, restart, rowNames, rowOf, shown, usePageRig, type PageRig } from './page_harness';
import { serve } from './support';

let rig: PageRig;
let page: Page;
let dir: string;
let n = 0;

usePageRig((started) => {
  rig = started;
  page = rig.page;
});

const pane0 = '.pane[data-pane="0"]';
const names = () => rowNames(page);
const focused = () => page.locator(`${pane0} .row.focus .nm`).textContent();
const info = () => page.locator(`${pane0} .info`).textContent();
// The first row wholly in view.
const topRow = () =>
  page.locator(`${pane0} .list`).evaluate((list) => {
    const top = list.getBoundingClientRect().top;
    const rows = [...list.querySelectorAll<HTMLElement>('.row')].filter((r) => r.getBoundingClientRect().top >= top - 1);
    rows.sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top);
    return rows[0]?.querySelector('.nm')?.textContent ?? '';
  });
const selected = () => page.$$eval(`${pane0} .row[aria-selected="true"] .nm`, (els) => els.map((e) => e.textContent));

// A fresh folder of three files for each test, open in the first pane.
beforeEach(async () => {
  dir = join(rig.fx.root, `live${n++}`);
  mkdirSync(dir);
  for (const f of ['a.txt', 'b.txt', 'c.txt']) writeFileSync(join(dir, f), f);
  await restart(page, at([dir]));
  await idle(page);
  expect(await names()).toEqual(['a.txt', 'b.txt', 'c.txt']);
});

describe('a folder on screen follows the disk', () => {
  it('shows a file created, written and renamed by another program in its place', async () => {
    writeFileSync(join(dir, 'b2.txt'), 'new');
    await expect.poll(names).toEqual(['a.txt', 'b.txt', 'b2.txt', 'c.txt']);
    renameSync(join(dir, 'a.txt'), join(dir, 'z.txt'));
    await expect.poll(names).toEqual(['b.txt', 'b2.txt', 'c.txt', 'z.txt']);
    const size = () => rowOf(page, 'z.txt').locator('.c-size').textContent();
    const before = await size();
    writeFileSync(join(dir, 'z.txt'), 'x'.repeat(300000));
    await expect.poll(size).not.toBe(before);
  });

  it('keeps the selection and moves the focus off a row deleted under it', async () => {
    await rowOf(page, 'a.txt').click();
    await rowOf(page, 'b.txt').click({ modifiers: ['Control'] });
    expect(await focused()).toBe('b.txt');
    rmSync(join(dir, 'b.txt'));
    await expect.poll(names).toEqual(['a.txt', 'c.txt']);
    expect(await focused()).toBe('c.txt');
    expect(await selected()).toEqual(['a.txt']);
    // The keys go on from the new focus.
    await page.keyboard.press('ArrowUp');
    expect(await focused()).toBe('a.txt');
  });

  it('leaves a name being typed alone and shows the change once it is done', async () => {
    await rowOf(page, 'b.txt').click();
    await page.keyboard.press('F2');
    const input = page.locator(`${pane0} input.rename`);
    await input.fill('typed');
    writeFileSync(join(dir, 'a0.txt'), 'new');
    rmSync(join(dir, 'c.txt'));
    // A batch arrives within about 100 ms; the field outlives it.
    await page.waitForTimeout(600);
    expect(await input.inputValue()).toBe('typed');
    expect(await input.evaluate((e) => e === document.activeElement)).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(names).toEqual(['a.txt', 'a0.txt', 'b.txt']);
    expect(await focused()).toBe('b.txt');
  });

  it('keeps the rows in view where they are when rows land above them', async () => {
    for (let i = 0; i < 300; i++) writeFileSync(join(dir, `f${String(i).padStart(3, '0')}.txt`), '');
    await expect.poll(() => page.locator(`${pane0} .list .row`).count()).toBeGreaterThan(10);
    await expect.poll(info).toBe('303 items');
    await page.locator(`${pane0} .list`).evaluate((e) => (e.scrollTop = 3000));
    const before = await topRow();
    expect(before).toMatch(/^f\d{3}\.txt$/);
    for (const f of ['0a.txt', '0b.txt', '0c.txt']) writeFileSync(join(dir, f), '');
    await expect.poll(info).toBe('306 items');
    expect(await topRow()).toBe(before);
  });

  it('sends the tab to the nearest parent when the folder is deleted, naming it', async () => {
    const inner = join(dir, 'deep', 'inner');
    mkdirSync(inner, { recursive: true });
    await restart(page, at([inner]));
    await idle(page);
    rmSync(join(dir, 'deep'), { recursive: true });
    await expect.poll(() => shown(page)).toBe(dir);
    await expect.poll(names).toEqual(['a.txt', 'b.txt', 'c.txt']);
    expect(await page.locator('.notices .text').last().textContent()).toBe(`The folder inner no longer exists. Showing ${dir}.`);
  });
});

describe('a folder that cannot be watched', () => {
  it('is read again every few seconds while the window has focus', async () => {
    // One watch at most: the second pane's folder falls back.
    const server = await serve(['--port', '0'], { ...rig.fx.env, TESSEL_TEST_HOOKS: '1', TESSEL_TEST_WATCH_LIMIT: '1' });
    const other = await rig.browser.newPage();
    try {
      const second = join(rig.fx.root, `unwatched${n}`);
      mkdirSync(second);
      writeFileSync(join(second, 'old.txt'), '');
      await other.goto(server.url);
      await other.waitForSelector('#app[data-ready="true"]');
      const tabs = (path: string) => ({ tabs: [{ kind: 'dir', path }], active: 0 });
      await restart(other, { seenWelcome: true, dual: true, panes: [tabs(dir), tabs(second)] });
      await idle(other);
      await other.bringToFront();
      writeFileSync(join(second, 'new.txt'), '');
      writeFileSync(join(dir, 'live.txt'), '');
      await expect.poll(() => rowNames(other, 0)).toContain('live.txt');
      await expect.poll(() => rowNames(other, 1), { timeout: 12000 }).toEqual(['new.txt', 'old.txt']);
    } finally {
      await other.close();
      await server.stop();
    }
  });
});
