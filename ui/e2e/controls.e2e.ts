// Controls that misled a new user, checked in Chromium against `tessel
// serve`: attributes turned off by the element factory, the dual-mode columns, Escape in a pane's quick filter, controls
// marked hidden, the "Inside files" switch, Undo offers of an undone change,
// the recent folders, the keyboard's route to a row's menu, and the focus
// outline after sorting.
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, openFolder, restart, rowOf, stored, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;
let many: string;
let n = 0;

const pane0 = '.pane[data-pane="0"]';
const row = (name: string, pane = 0) => rowOf(page, name, pane);
const menuLabels = () => page.$$eval('.menu[data-level="0"] .menu-item', (els) => els.map((e) => e.querySelector('.menu-label')!.textContent!));

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  many = join(rig.fx.root, 'many');
  mkdirSync(many);
  for (let i = 0; i < 2000; i++) writeFileSync(join(many, `item${String(i).padStart(6, '0')}.txt`), '');
});

/** A fresh folder with the given files. */
function folder(files: string[]): string {
  n += 1;
  const dir = join(rig.fx.root, `c${n}`);
  mkdirSync(dir);
  for (const name of files) writeFileSync(join(dir, name), name);
  return dir;
}

async function open(paths: string[], extra: Record<string, unknown> = {}): Promise<void> {
  await restart(page, at(paths, extra));
  await idle(page);
}

describe('attributes given as false', () => {
  it('turn spell checking off in every text field and dragging off for pictures', async () => {
    await open([rig.tree], { advanced: true, preview: true });
    await row('dot.png').click();
    await page.locator('.pv-image').waitFor();
    const on = await page.evaluate(() =>
      ['.search-box', '.pane[data-pane="0"] .quick', '.cmdline input'].map((sel) => [sel, document.querySelector<HTMLInputElement>(sel)!.spellcheck]),
    );
    for (const [sel, spell] of on) expect(spell, String(sel)).toBe(false);
    expect(await page.locator('.pv-image').evaluate((i: HTMLImageElement) => i.draggable)).toBe(false);
    // A prompt's field and the editor's text area.
    await page.locator(`${pane0} .list`).focus();
    await page.keyboard.press('F7');
    expect(await page.locator('[role="dialog"] input.field').evaluate((i: HTMLInputElement) => i.spellcheck)).toBe(false);
    await page.keyboard.press('Escape');
    await row('file10.txt').click();
    await page.keyboard.press('F4');
    expect(await page.locator('.editor-area').evaluate((t: HTMLTextAreaElement) => t.spellcheck)).toBe(false);
    await page.keyboard.press('Escape');
    await page.locator('.editor-area').waitFor({ state: 'detached' });
  });
});

describe('dual mode at the default window size', () => {
  it('keeps Name, Date modified and Size beside the preview pane', async () => {
    await page.setViewportSize({ width: 1320, height: 820 });
    try {
      await open([rig.tree], { advanced: true, dual: true, preview: true });
      await page.waitForTimeout(100);
      for (const pane of [0, 1]) {
        const widths = await page.$$eval(`.pane[data-pane="${pane}"] .colhead button`, (bs) =>
          Object.fromEntries(bs.filter((b) => (b as HTMLElement).offsetParent !== null).map((b) => [b.textContent!.replace(/[▲▼]/, '').trim(), Math.round(b.getBoundingClientRect().width)])),
        );
        expect(Object.keys(widths), `pane ${pane}`).toEqual(['Name', 'Date modified', 'Size']);
        expect(widths['Name'], `pane ${pane}`).toBeGreaterThanOrEqual(140);
        expect(widths['Date modified'], `pane ${pane}`).toBe(146);
        expect(widths['Size'], `pane ${pane}`).toBe(74);
      }
    } finally {
      await page.setViewportSize({ width: 1300, height: 800 });
    }
  });
});

describe("a pane's quick filter", () => {
  it('is emptied by Escape, which shows every row again and returns to the list', async () => {
    await open([rig.tree], { advanced: true });
    const field = page.locator(`${pane0} .quick`);
    await field.fill('file1');
    await expect.poll(() => page.locator(`${pane0} .row`).count()).toBe(2);
    await field.press('Escape');
    expect(await field.inputValue()).toBe('');
    await expect.poll(() => page.locator(`${pane0} .row`).count()).toBe(7);
    expect(await page.evaluate(() => document.activeElement?.classList.contains('list'))).toBe(true);
  });
});

describe('controls marked hidden', () => {
  it('stay hidden whatever their class: a finished job offers no Cancel', async () => {
    const dir = folder(['gone.txt']);
    await open([dir]);
    await row('gone.txt').click();
    await page.keyboard.press('Delete');
    await page.locator('.notice', { hasText: 'Delete gone.txt: done' }).waitFor();
    await page.locator('.st-jobs').click();
    await page.locator('.jobs-panel .job').first().waitFor();
    expect(await page.locator('.jobs-panel .job-cancel').first().isVisible()).toBe(false);
    // No element marked hidden anywhere in the page is drawn.
    const drawn = await page.$$eval('[hidden]', (els) => els.filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.className));
    expect(drawn).toEqual([]);
    await page.locator('.st-jobs').click();
  });
});

describe('"Inside files"', () => {
  it('is a check box named by its words, and a click on the words flips it', async () => {
    await open([rig.tree]);
    const box = page.getByRole('checkbox', { name: 'Inside files' });
    expect(await box.isChecked()).toBe(false);
    await page.locator('.inside').getByText('Inside files').click();
    expect(await box.isChecked()).toBe(true);
    expect(await page.evaluate(() => document.activeElement?.classList.contains('search-box'))).toBe(false);
    await page.locator('.inside').getByText('Inside files').click();
    expect(await box.isChecked()).toBe(false);
  });
});

describe('Undo offers', () => {
  it('go from the notice and the jobs panel once Ctrl+Z has undone the change', async () => {
    const dir = folder(['one.txt']);
    await open([dir]);
    await row('one.txt').click();
    await page.keyboard.press('Delete');
    const note = page.locator('.notice', { hasText: 'Delete one.txt: done' });
    await note.waitFor();
    expect(await note.locator('button', { hasText: 'Undo' }).count()).toBe(1);
    await page.locator(`${pane0} .list`).focus();
    await page.keyboard.press('Control+z');
    await page.locator('.notice', { hasText: /^Restored 1 item from the / }).waitFor();
    await expect.poll(() => note.locator('button', { hasText: 'Undo' }).count()).toBe(0);
    await page.locator('.st-jobs').click();
    const block = page.locator('.jobs-panel .job', { hasText: 'Delete one.txt' });
    await block.waitFor();
    expect(await block.locator('.job-undo').isVisible()).toBe(false);
    await page.locator('.st-jobs').click();
  });
});

describe('recent folders', () => {
  it('hold only folders that opened; one that no longer opens is dropped', async () => {
    const keep = folder(['k.txt']);
    const doomed = folder(['d.txt']);
    await open([keep]);
    await openFolder(page, join(rig.fx.root, 'never there'));
    expect((await stored(page)).recent).not.toContain(join(rig.fx.root, 'never there'));
    await openFolder(page, doomed);
    await openFolder(page, keep);
    expect((await stored(page)).recent.slice(0, 2)).toEqual([keep, doomed]);
    rmSync(doomed, { recursive: true });
    const recent = page.locator('.side-sec', { hasText: 'Recent' }).locator('.side-item', { hasText: `c${n}` });
    await recent.click();
    await idle(page);
    expect(await page.locator(`${pane0} .empty`).textContent()).toContain("isn't there anymore");
    expect((await stored(page)).recent).toEqual([keep]);
    expect(await recent.count()).toBe(0);
  });
});

describe("the keyboard's menu", () => {
  it("opens the focused row's menu at that row with the Menu key and Shift+F10", async () => {
    await open([rig.tree]);
    const advanced = (await stored(page)).advanced;
    for (const key of ['ContextMenu', 'Shift+F10']) {
      await row('file10.txt').click();
      await page.mouse.move(5, 5);
      await page.keyboard.press(key);
      const menu = page.locator('.menu[data-level="0"]');
      await menu.waitFor();
      expect(await menuLabels(), key).toContain('Rename');
      // At the row (below it, or pulled up over it to fit the window), not
      // at the pointer.
      const at = (await row('file10.txt').boundingBox())!;
      const box = (await menu.boundingBox())!;
      expect(box.y, key).toBeLessThanOrEqual(at.y + at.height + 1);
      expect(box.y + box.height, key).toBeGreaterThanOrEqual(at.y + at.height - 1);
      expect(Math.abs(box.x - (at.x + 24)), key).toBeLessThanOrEqual(1);
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
    }
    // Shift+F10 never toggled the mode; F10 alone does.
    expect((await stored(page)).advanced).toBe(advanced);
    await page.locator(`${pane0} .list`).focus();
    await page.keyboard.press('F10');
    await expect.poll(async () => (await stored(page)).advanced).toBe(!advanced);
  });

  it("opens the list's menu at its top left in an empty folder", async () => {
    await open([join(rig.tree, 'empty')]);
    await page.locator(`${pane0} .list`).focus();
    await page.mouse.move(900, 700);
    await page.keyboard.press('ContextMenu');
    const menu = page.locator('.menu[data-level="0"]');
    await menu.waitFor();
    expect(await menuLabels()).toContain('New folder');
    const list = (await page.locator(`${pane0} .list`).boundingBox())!;
    const box = (await menu.boundingBox())!;
    expect(box.x - list.x).toBeLessThan(20);
    expect(box.y - list.y).toBeLessThan(20);
    await page.keyboard.press('Escape');
  });
});

describe('sorting', () => {
  it('keeps the outline on the row the keys act on', async () => {
    await open([many]);
    await row('item000000.txt').click();
    await page.locator(`${pane0} .colhead button`, { hasText: 'Name' }).click();
    const focused = page.locator(`${pane0} .row.focus .nm`);
    await expect.poll(() => focused.textContent()).toBe('item000000.txt');
    expect(await focused.isVisible()).toBe(true);
    await page.locator(`${pane0} .list`).focus();
    await page.keyboard.press('F2');
    expect(await page.locator(`${pane0} input.rename`).inputValue()).toBe('item000000.txt');
    await page.keyboard.press('Escape');
  });
});
