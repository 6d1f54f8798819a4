// Folder merges from the page against `tessel serve`: a folder copied or
// moved onto a folder of its name goes in, each file already there is asked
// about with both sizes and dates (or all at once), and Undo puts back what
// was there. Every check reads the files on disk.
import { existsSync, mkdirSync, readFileSync, readdirSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, rowOf, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;
let n = 0;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
});

const pane0 = '.pane[data-pane="0"]';
const row = (name: string) => rowOf(page, name);
const dialog = () => page.locator('[role="dialog"]');
const read = (path: string) => readFileSync(path, 'utf8');

/** src/ and dst/ of a fresh folder, each with the files given (path → content). */
function world(src: Record<string, string>, dst: Record<string, string>): { src: string; dst: string } {
  n += 1;
  const root = join(rig.fx.root, `merge${n}`);
  for (const [side, files] of [
    ['src', src],
    ['dst', dst],
  ] as const) {
    for (const [path, content] of Object.entries(files)) {
      mkdirSync(dirname(join(root, side, path)), { recursive: true });
      writeFileSync(join(root, side, path), content);
    }
  }
  return { src: join(root, 'src'), dst: join(root, 'dst') };
}

// Selects `name` in `src` and sends it to `dst` with F5 (copy) or F6 (move).
async function transfer(key: 'F5' | 'F6', src: string, name: string, dst: string): Promise<void> {
  await restart(page, at([src]));
  await idle(page);
  await row(name).click();
  await page.keyboard.press(key);
  await dialog().locator('input.field').fill(dst);
  await page.keyboard.press('Enter');
}

async function answer(label: string): Promise<void> {
  await dialog().locator('.dlg-foot button', { hasText: new RegExp(`^${label}$`) }).click();
}

describe('a folder onto a folder of its name', () => {
  it('offers Merge first, asks about the file already there with both sides, and Undo restores the folder', async () => {
    const { src, dst } = world(
      { 'Photos/a.jpg': 'new a!', 'Photos/b.jpg': 'b' },
      { 'Photos/a.jpg': 'old a', 'Photos/only.txt': 'only there' },
    );
    utimesSync(join(dst, 'Photos/a.jpg'), new Date('2024-03-04T09:05:00'), new Date('2024-03-04T09:05:00'));
    await transfer('F5', src, 'Photos', dst);
    await expect.poll(() => dialog().locator('h2').textContent()).toMatch(/^1 item already in dst$/);
    expect(await dialog().locator('.dlg-foot button').allTextContents()).toEqual(['Cancel', 'Skip them', 'Keep both', 'Replace', 'Merge']);
    expect(await dialog().locator('.dlg-foot .btn.primary').textContent()).toBe('Merge');
    await page.keyboard.press('Enter');
    // The file already there: both sizes and dates.
    await expect.poll(() => dialog().locator('h2').textContent()).toBe('Replace a.jpg?');
    const sides = await dialog().locator('.conflict-sides div').allTextContents();
    expect(sides[0]).toMatch(/^New: 6 B, /);
    expect(sides[1]).toMatch(/^Already there: 5 B, .*2024/);
    expect(await dialog().locator('.dlg-foot button').allTextContents()).toEqual(['Cancel', 'Skip', 'Keep both', 'Replace']);
    await answer('Replace');
    await page.locator('.notice', { hasText: /: done/ }).waitFor();
    expect(read(join(dst, 'Photos/a.jpg'))).toBe('new a!');
    expect(read(join(dst, 'Photos/b.jpg'))).toBe('b');
    expect(read(join(dst, 'Photos/only.txt'))).toBe('only there');

    await page.locator(`${pane0} .list`).focus();
    await page.keyboard.press('Control+z');
    await page.locator('.notice', { hasText: /^Removed / }).waitFor();
    expect(read(join(dst, 'Photos/a.jpg'))).toBe('old a');
    expect(existsSync(join(dst, 'Photos/b.jpg'))).toBe(false);
    expect(read(join(dst, 'Photos/only.txt'))).toBe('only there');
  });

  it('answers every remaining file at once; what a move skips stays where it was', async () => {
    const { src, dst } = world(
      { 'Docs/x.txt': 'new x', 'Docs/deep/y.txt': 'new y', 'Docs/deep/z.txt': 'new z', 'Docs/fresh.txt': 'fresh' },
      { 'Docs/x.txt': 'old x', 'Docs/deep/y.txt': 'old y', 'Docs/deep/z.txt': 'old z' },
    );
    await transfer('F6', src, 'Docs', dst);
    await answer('Merge');
    await dialog().locator('.conflict-all').waitFor();
    expect(await dialog().locator('.conflict-all').textContent()).toBe('Do the same for the other 2 files');
    await dialog().locator('.conflict-all input').check();
    await answer('Skip');
    await page.locator('.notice', { hasText: /: done/ }).waitFor();
    expect(read(join(dst, 'Docs/x.txt'))).toBe('old x');
    expect(read(join(dst, 'Docs/deep/y.txt'))).toBe('old y');
    expect(read(join(dst, 'Docs/fresh.txt'))).toBe('fresh');
    // What was skipped stays where it was, with the folders holding it.
    expect(readdirSync(join(src, 'Docs')).sort()).toEqual(['deep', 'x.txt']);
  });

  it('still replaces the whole folder when Replace is chosen for it, and Cancel on a file abandons the merge', async () => {
    const { src, dst } = world({ 'P/a.txt': 'new' }, { 'P/a.txt': 'old', 'P/mine.txt': 'mine' });
    await transfer('F5', src, 'P', dst);
    await answer('Merge');
    await expect.poll(() => dialog().locator('h2').textContent()).toBe('Replace a.txt?');
    await answer('Cancel');
    await page.waitForTimeout(300);
    expect(read(join(dst, 'P/a.txt'))).toBe('old');

    await transfer('F5', src, 'P', dst);
    await answer('Replace');
    await page.locator('.notice', { hasText: /: done/ }).waitFor();
    expect(existsSync(join(dst, 'P/mine.txt'))).toBe(false);
    expect(read(join(dst, 'P/a.txt'))).toBe('new');
  });
});
