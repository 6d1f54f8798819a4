// The "Undo history" panel against `tessel serve`: opened from the top bar's
// Undo menu and by Alt+Z, its entries newest first, undo of an older entry,
// the message naming changed items, and entries whose items are all gone.
// The changes are made by `tessel call`, a second process that shares the
// history on disk with the server. Every check reads the files on disk.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, usePageRig, type PageRig } from './page_harness';
import { runTessel } from './support';

let rig: PageRig;
let page: Page;
let n = 0;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
});

const dialog = () => page.locator('[role="dialog"]');
const labels = () => dialog().locator('.history-label').allTextContents();

function folder(files: Record<string, string>): string {
  n += 1;
  const dir = join(rig.fx.root, `history${n}`);
  mkdirSync(dir);
  for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
  return dir;
}

async function call(name: string, args: unknown): Promise<void> {
  const r = await runTessel(['call', name, JSON.stringify(args)], rig.fx.env);
  expect(r.code, r.stderr).toBe(0);
}

const copyJob = (sources: string[], dest: string, label: string) =>
  call('queue_job', { spec: { kind: 'copy', sources, dest, policy: 'skip', label } });

async function notice(text: string) {
  const note = page.locator('.notice', { hasText: text }).last();
  await note.waitFor();
  return note;
}

describe('undo history', () => {
  it('opens from the Undo menu, lists newest first, and undoes an older entry by keys', async () => {
    const dir = folder({ 'a.txt': 'a', 'b.txt': 'b' });
    mkdirSync(join(dir, 'dst'));
    await call('new_item', { parent: dir, name: 'first.txt', folder: false });
    await call('new_item', { parent: dir, name: 'Second', folder: true });
    await copyJob([join(dir, 'a.txt'), join(dir, 'b.txt')], join(dir, 'dst'), 'Copy 2 items');
    await restart(page, at([dir]));
    await idle(page);

    await page.locator('.topbar .undo-menu').click();
    const items = page.locator('.menu[data-level="0"] .menu-item');
    expect(await items.locator('.menu-label').allTextContents()).toEqual(['Undo', 'Undo history…']);
    expect(await items.locator('.menu-key').allTextContents()).toEqual(['Ctrl+Z', 'Alt+Z']);
    await items.nth(1).click();
    expect(await dialog().locator('h2').textContent()).toBe('Undo history');
    expect((await labels()).slice(0, 3)).toEqual(['Copy 2 items', 'New folder Second', 'New file first.txt']);
    expect(await dialog().locator('.history-meta').first().textContent()).toMatch(/^2 items · .+/);

    // The focus starts on the newest entry's Undo; Down reaches the older ones.
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Undo Copy 2 items');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Undo New file first.txt');
    await page.keyboard.press('Enter');
    await notice('Removed first.txt');
    expect(existsSync(join(dir, 'first.txt'))).toBe(false);
    expect(existsSync(join(dir, 'Second'))).toBe(true);
    expect(existsSync(join(dir, 'dst', 'a.txt'))).toBe(true);
    await expect.poll(labels).not.toContain('New file first.txt');
    expect((await labels()).slice(0, 2)).toEqual(['Copy 2 items', 'New folder Second']);
    // The focus stays in the list, on the entry that took its place or the one above.
    expect(await page.evaluate(() => document.activeElement?.closest('.history-row') !== null)).toBe(true);
    await page.keyboard.press('Escape');
    expect(await dialog().count()).toBe(0);

    // Ctrl+Z still undoes the newest.
    await page.locator('.pane[data-pane="0"] .list').focus();
    await page.keyboard.press('Control+z');
    await notice('Removed 2 copies');
    expect(existsSync(join(dir, 'dst', 'a.txt'))).toBe(false);
  });

  it('names the changed items it left alone, and dims entries whose items are gone', async () => {
    const dir = folder({ 'a.txt': 'a', 'b.txt': 'b', 'c.txt': 'c' });
    mkdirSync(join(dir, 'dst'));
    await copyJob(['a.txt', 'b.txt', 'c.txt'].map((f) => join(dir, f)), join(dir, 'dst'), 'Copy 3 items');
    await call('new_item', { parent: dir, name: 'gone.txt', folder: false });
    rmSync(join(dir, 'gone.txt'));
    writeFileSync(join(dir, 'dst', 'a.txt'), 'my edits to a');
    writeFileSync(join(dir, 'dst', 'b.txt'), 'my edits to b');
    await restart(page, at([dir]));
    await idle(page);

    await page.locator('.pane[data-pane="0"] .list').focus();
    await page.keyboard.press('Alt+z');
    await dialog().locator('.history-row').first().waitFor();
    const gone = dialog().locator('.history-row', { hasText: 'New file gone.txt' });
    expect(await gone.getAttribute('class')).toContain('gone');
    expect(await gone.locator('.history-gone').textContent()).toBe('gone.txt is no longer there.');

    await dialog().locator('.history-row', { hasText: 'Copy 3 items' }).locator('button').click();
    await notice('Removed 1 copy. 2 items have changed since and were left as they are: a.txt, b.txt');
    expect(readFileSync(join(dir, 'dst', 'a.txt'), 'utf8')).toBe('my edits to a');
    expect(readFileSync(join(dir, 'dst', 'b.txt'), 'utf8')).toBe('my edits to b');
    expect(existsSync(join(dir, 'dst', 'c.txt'))).toBe(false);
    await expect.poll(labels).not.toContain('Copy 3 items');
    await page.keyboard.press('Escape');
  });
});
