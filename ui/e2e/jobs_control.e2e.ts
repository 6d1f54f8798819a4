// The jobs panel's control of the queue, in Chromium against `tessel serve`:
// pausing and resuming a running copy, the waiting list's order and "Run
// next", cancelling a job that waits, and the question before the page is
// closed with jobs in progress. Driven by the panel's buttons, found by
// their names, and by keys.
import { closeSync, existsSync, ftruncateSync, mkdirSync, openSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, rowOf, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;
usePageRig((r) => {
  rig = r;
  page = r.page;
});

let n = 0;
function folder(files: Record<string, string>): string {
  n += 1;
  const dir = join(rig.fx.root, `jobs${n}`);
  mkdirSync(dir);
  for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
  return dir;
}

const panel = () => page.locator('.jobs-panel');
const button = (name: string) => panel().getByRole('button', { name, exact: true });
const notice = (text: string | RegExp) => page.locator('.notice', { hasText: text }).last().waitFor();

// Copies the row `name` of the first pane to `dest` with F5.
async function copy(name: string, dest: string): Promise<void> {
  await rowOf(page, name).click();
  await page.keyboard.press('F5');
  await page.locator('[role="dialog"] input.field').fill(dest);
  await page.keyboard.press('Enter');
}

describe('jobs the user controls', () => {
  it('pauses and resumes a copy, keeps the waiting order the user sets, runs a job next, and cancels one that waits', async () => {
    // A sparse source: big to copy, nothing on disk.
    const src = folder({ 'b.txt': 'b', 'c.txt': 'c', 'd.txt': 'd' });
    const fd = openSync(join(src, 'big.bin'), 'w');
    ftruncateSync(fd, 8 * 1024 ** 3);
    closeSync(fd);
    const dest = folder({});
    const destName = dest.split('/').pop()!;
    await restart(page, at([src]));
    await idle(page);

    await copy('big.bin', dest);
    const running = panel().locator('.job.running');
    await running.waitFor({ timeout: 20_000 });
    const big = `Copy big.bin to ${destName}`;
    await button(`Pause ${big}`).click();
    await expect.poll(() => running.locator('.job-status').textContent()).toBe('Paused');

    for (const name of ['b.txt', 'c.txt', 'd.txt']) await copy(name, dest);
    const waiting = panel().locator('.jobs-waiting .job-label');
    await expect.poll(() => waiting.allTextContents()).toEqual(['b.txt', 'c.txt', 'd.txt'].map((f) => `Copy ${f} to ${destName}`));

    // Reordered by keys: the focused button keeps its place in the moved job.
    await button(`Move Copy d.txt to ${destName} up`).focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => waiting.allTextContents()).toEqual(['b.txt', 'd.txt', 'c.txt'].map((f) => `Copy ${f} to ${destName}`));
    await page.keyboard.press('Enter');
    await expect.poll(() => waiting.allTextContents()).toEqual(['d.txt', 'b.txt', 'c.txt'].map((f) => `Copy ${f} to ${destName}`));

    // Nothing starts in the paused job's place until asked.
    await page.waitForTimeout(300);
    expect(existsSync(join(dest, 'd.txt'))).toBe(false);
    await button(`Run Copy c.txt to ${destName} next`).click();
    await notice(`Copy c.txt to ${destName}: done`);
    expect(existsSync(join(dest, 'c.txt'))).toBe(true);

    await button(`Cancel Copy b.txt to ${destName}`).click();
    await notice(`Copy b.txt to ${destName}: cancelled`);
    await expect.poll(() => waiting.allTextContents()).toEqual([`Copy d.txt to ${destName}`]);

    await button(`Resume ${big}`).click();
    await expect.poll(() => running.locator('.job-status').textContent()).not.toBe('Paused');
    await running.locator('.job-cancel').click();
    await notice(`${big}: cancelled`);
    await notice(`Copy d.txt to ${destName}: done`);
    expect(readdirSync(dest).sort()).toEqual(['c.txt', 'd.txt']);
  }, 90_000);

  it('asks before the page closes with a job in progress: "Keep working" is the default, "Stop and close" cancels it', async () => {
    const src = folder({});
    const fd = openSync(join(src, 'big.bin'), 'w');
    ftruncateSync(fd, 8 * 1024 ** 3);
    closeSync(fd);
    const dest = folder({});
    const destName = dest.split('/').pop()!;
    await restart(page, at([src]));
    await idle(page);
    const leaving = () =>
      page.evaluate(() => {
        const e = new Event('beforeunload', { cancelable: true });
        window.dispatchEvent(e);
        return e.defaultPrevented;
      });
    expect(await leaving()).toBe(false);

    await copy('big.bin', dest);
    await panel().locator('.job.running').waitFor({ timeout: 20_000 });
    await button(`Pause Copy big.bin to ${destName}`).click();
    expect(await leaving()).toBe(true);

    const ask = () => page.evaluate(() => (window as unknown as { __tesselCloseRequest: () => void }).__tesselCloseRequest());
    const dialog = page.locator('[role="dialog"]');
    await ask();
    await dialog.waitFor();
    expect(await dialog.locator('p').textContent()).toBe('1 job is still running. Stop it and close?');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    expect(await panel().locator('.job.running').count()).toBe(1);

    await ask();
    await dialog.getByRole('button', { name: 'Stop and close' }).click();
    await notice(`Copy big.bin to ${destName}: cancelled`);
    expect(readdirSync(dest)).toEqual([]);
    expect(await leaving()).toBe(false);
  }, 90_000);
});
