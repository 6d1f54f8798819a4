// What the page tells about work that has run: compare dots after a sync,
// the speed and time left of a copy, the line a content search matched,
// and checksums checked from a pasted line or a checksum file.
import { createHash } from 'node:crypto';
import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, openFolder, restart, rowOf, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
});

const pane = (i: number) => `.pane[data-pane="${i}"]`;
const dialog = () => page.locator('.dialog');
const sha256 = (text: string) => createHash('sha256').update(text).digest('hex');

function put(path: string, text: string, mtime = 1_700_000_000): void {
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, text);
  utimesSync(path, mtime, mtime);
}

/** The dots of a pane's drawn rows: name → tooltip. */
function dots(i: number): Promise<Record<string, string>> {
  return page.$$eval(`${pane(i)} .row`, (rows) =>
    Object.fromEntries(rows.filter((r) => r.querySelector('.cmp')).map((r) => [r.querySelector('.nm')!.textContent, r.querySelector('.cmp')!.getAttribute('title')])),
  );
}

describe('compare and sync', () => {
  it('marks the panes again once "Sync both ways" has finished', async () => {
    const a = join(rig.fx.root, 'a');
    const b = join(rig.fx.root, 'b');
    put(join(a, 'shared.txt'), 'x');
    put(join(b, 'shared.txt'), 'x');
    put(join(a, 'only left.txt'), 'left');
    put(join(b, 'only right.txt'), 'right');
    await restart(page, {
      seenWelcome: true,
      advanced: true,
      panes: [{ tabs: [{ kind: 'dir', path: a }], active: 0 }, { tabs: [{ kind: 'dir', path: b }], active: 0 }],
    });
    await idle(page);
    await page.locator('.commandbar button.cmd', { hasText: 'Compare' }).click();
    await dialog().locator('.cmp-summary').waitFor();
    expect(await dots(0)).toEqual({ 'only left.txt': 'left only', 'shared.txt': 'same' });
    await dialog().locator('.dlg-foot .btn', { hasText: 'Sync both ways' }).click();
    await expect
      .poll(() => Promise.all([dots(0), dots(1)]), { timeout: 15000 })
      .toEqual([
        { 'only left.txt': 'same', 'only right.txt': 'same', 'shared.txt': 'same' },
        { 'only left.txt': 'same', 'only right.txt': 'same', 'shared.txt': 'same' },
      ]);
  });
});

describe('the jobs panel', () => {
  it('shows the speed and time left of a copy from its progress', async () => {
    const src = join(rig.fx.root, 'big.bin');
    const dest = join(rig.fx.root, 'dest');
    put(src, 'x');
    mkdirSync(dest, { recursive: true });
    await restart(page, at([rig.fx.root]));
    await idle(page);
    // The copy's progress is played by the backend's test hook, at a known pace.
    const ID = 900001;
    await page.route('**/call/queue_job', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: ID }) }));
    await rowOf(page, 'big.bin').click();
    await page.keyboard.press('Control+c');
    await openFolder(page, dest);
    await page.locator('.pane[data-pane="0"] .list').focus();
    const queued = page.waitForResponse('**/call/queue_job');
    await page.keyboard.press('Control+v');
    await queued;
    const emit = (payload: object) =>
      page.evaluate((p) => (window as any).tessel.callBackend('test_emit', { channel: 'job', payload: JSON.stringify(p) }), payload);
    const MB = 1024 * 1024;
    const event = { id: ID, label: 'Copy big.bin to dest', current: src, error: null, undo: null, dest };
    await emit({ ...event, state: 'running', done: 0, total: 100 * MB });
    const detail = page.locator(`.jobs-panel .job[data-job="${ID}"] .job-detail`);
    await detail.waitFor();
    expect(await detail.textContent()).toBe('big.bin · 0 B of 100 MB');
    await page.waitForTimeout(1200);
    await emit({ ...event, state: 'running', done: 20 * MB, total: 100 * MB });
    await expect.poll(() => detail.textContent()).toMatch(/^big\.bin · 20 MB of 100 MB · \d+(\.\d)? MB\/s · \d+ s left$/);
    await emit({ ...event, state: 'done', done: 100 * MB, total: 100 * MB });
    await expect.poll(() => detail.textContent()).toBe('');
    await page.unroute('**/call/queue_job');
  });
});

describe('content search', () => {
  it('shows the first matching line under the name', async () => {
    const words = join(rig.fx.root, 'words');
    put(join(words, 'letter.txt'), 'Dear Ann,\n\tthe INVOICE for March is attached.\nThe invoice again.\n');
    put(join(words, 'other.txt'), 'nothing to see here');
    await restart(page, at([words], { advanced: true }));
    await idle(page);
    const check = page.locator('.inside input');
    if (!(await check.isChecked())) await check.click();
    await page.getByRole('searchbox', { name: 'Search' }).fill('invoice');
    await page.getByRole('searchbox', { name: 'Search' }).press('Enter');
    const hit = page.locator(`${pane(0)} .row .sub .hit`);
    await expect.poll(() => hit.allTextContents()).toEqual(['the INVOICE for March is attached.']);
    expect(await page.locator(`${pane(0)} .row .sub`).textContent()).toBe(`the INVOICE for March is attached. · ${words}`);
    await check.click();
  });
});

describe('checksums', () => {
  it('checks a pasted checksum-file line, and the files a .sha256 file lists', async () => {
    const folder = join(rig.fx.root, 'sums');
    put(join(folder, 'a.txt'), 'alpha\n');
    put(join(folder, 'sub', 'b.txt'), 'beta\n');
    put(
      join(folder, 'SHA256SUMS.sha256'),
      [`${sha256('alpha\n')}  a.txt`, `${sha256('changed\n')} *sub/b.txt`, `${sha256('x')}  missing.txt`, ''].join('\n'),
    );
    await restart(page, at([folder], { advanced: true }));
    await idle(page);
    await page.locator(`${pane(0)} .row`, { hasText: 'a.txt' }).click();
    await page.locator('.commandbar button.cmd', { hasText: 'Checksums' }).click();
    const paste = dialog().getByPlaceholder('Paste a checksum to compare');
    await paste.waitFor();
    for (const [line, verdict] of [
      [`${sha256('alpha\n')}  a.txt`, '✓ Match: the file is exactly what was expected.'],
      [`${sha256('alpha\n').toUpperCase()} *a.txt`, '✓ Match: the file is exactly what was expected.'],
      [`${sha256('beta\n')}  a.txt`, '✗ No match: the file differs or the checksum is for another file.'],
    ]) {
      await paste.fill(line);
      expect(await dialog().locator('.sum-verdict').textContent(), line).toBe(verdict);
    }
    await page.keyboard.press('Escape');

    await page.locator(`${pane(0)} .row`, { hasText: 'SHA256SUMS.sha256' }).click();
    await page.locator('.commandbar button.cmd', { hasText: 'Checksums' }).click();
    await dialog().getByRole('button', { name: 'Check the files it lists' }).click();
    await expect.poll(() => dialog().locator('.sum-check-summary').textContent()).toBe('1 of 3 files match.');
    const results = await dialog()
      .locator('.sum-check')
      .evaluateAll((rows) => rows.map((r) => [r.querySelector('.sum-check-name')!.textContent, r.className, r.querySelector('.sum-check-result')!.textContent]));
    expect(results.slice(0, 2)).toEqual([
      ['a.txt', 'sum-check ok', 'OK'],
      ['sub/b.txt', 'sum-check bad', 'Differs'],
    ]);
    expect(results[2][0]).toBe('missing.txt');
    expect(results[2][1]).toBe('sum-check bad');
    expect(results[2][2]).toMatch(/missing\.txt/);
    await page.keyboard.press('Escape');
  });
});
