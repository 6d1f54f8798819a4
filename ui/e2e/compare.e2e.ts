// The "Compare folders" and "Checksums" dialogs against `tessel serve`: the
// dots on both panes' rows, the summary at every depth, the sync jobs and
// what they do on disk, and checking a pasted digest.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { idle, openFolder, restart, runCommand, stored, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;

const HOUR = 3600;
const T0 = 1_700_000_000;

// Writes a file with a given modified time (seconds).
function put(path: string, text: string, mtime = T0): void {
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, text);
  utimesSync(path, mtime, mtime);
}

// left/                       right/
//   Notes.txt   (left only)     notes.txt   (right only: another file on Linux)
//   same.txt                    same.txt
//   newer.txt   (1 h newer)     newer.txt
//   deep/inner.txt              deep/
//   newdir/f.txt
//   olddir/a.txt "new!"         olddir/a.txt "old!"
function makeSides(root: string): { left: string; right: string } {
  const left = join(root, 'left');
  const right = join(root, 'right');
  put(join(left, 'Notes.txt'), 'left notes');
  put(join(right, 'notes.txt'), 'right notes');
  put(join(left, 'same.txt'), 'same');
  put(join(right, 'same.txt'), 'same');
  put(join(left, 'newer.txt'), 'fresh', T0 + HOUR);
  put(join(right, 'newer.txt'), 'stale');
  put(join(left, 'deep', 'inner.txt'), 'deep');
  mkdirSync(join(right, 'deep'));
  put(join(left, 'newdir', 'f.txt'), 'new folder');
  put(join(left, 'olddir', 'a.txt'), 'new!', T0 + HOUR);
  put(join(right, 'olddir', 'a.txt'), 'old!');
  return { left, right };
}

let left: string;
let right: string;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  ({ left, right } = makeSides(rig.fx.root));
});

const both = (a: unknown, b: unknown) => ({
  seenWelcome: true,
  advanced: true,
  dual: false,
  panes: [
    { tabs: [a], active: 0 },
    { tabs: [b], active: 0 },
  ],
});
const dir = (path: string) => ({ kind: 'dir', path });
const pane = (i: number) => `.pane[data-pane="${i}"]`;
const bar = (label: string) => page.locator('.commandbar button.cmd', { hasText: label });
const dialog = () => page.locator('.dialog');
const button = (label: string) => dialog().locator('.dlg-foot .btn', { hasText: label });

/** The dots of a pane's drawn rows: name → tooltip. */
function dots(i: number): Promise<Record<string, string>> {
  return page.$$eval(`${pane(i)} .row`, (rows) =>
    Object.fromEntries(rows.filter((r) => r.querySelector('.cmp')).map((r) => [r.querySelector('.nm')!.textContent, r.querySelector('.cmp')!.getAttribute('title')])),
  );
}

const summary = () => dialog().locator('.cmp-line').allTextContents();

async function openCompare(): Promise<void> {
  await bar('Compare').click();
  await dialog().locator('.cmp-summary').waitFor();
}

describe('compare', () => {
  it('needs a folder in both panes, and turns dual mode on', async () => {
    await restart(page, both(dir(left), { kind: 'pc' }));
    await idle(page);
    await bar('Compare').click();
    expect(await page.locator('.notices .text').last().textContent()).toBe('Open a folder in both panes to compare them.');
    expect((await stored(page)).dual).toBe(true);
    expect(await dialog().count()).toBe(0);
  });

  it('marks each pane with its rows’ own statuses, by exact name, and counts every depth with subfolders', async () => {
    await restart(page, both(dir(left), dir(right)));
    await idle(page);
    await openCompare();
    expect(await dialog().locator('.cmp-heading').textContent()).toBe(`${left}  ⟷  ${right}`);
    expect(await summary()).toEqual(['Only on the left: 2', 'Only on the right: 1', 'Newer on the left: 1', 'Newer on the right: 0', 'Different: 0', 'Same: 3']);
    expect(await dots(0)).toEqual({ deep: 'same', newdir: 'left only', olddir: 'same', 'newer.txt': 'left newer', 'Notes.txt': 'left only', 'same.txt': 'same' });
    expect(await dots(1)).toEqual({ deep: 'same', olddir: 'same', 'newer.txt': 'left newer', 'notes.txt': 'right only', 'same.txt': 'same' });
    // With subfolders: deep/inner.txt, newdir/f.txt and olddir/a.txt count too,
    // and only top-level names carry dots.
    await dialog().getByLabel('Include subfolders').check();
    await expect.poll(summary).toEqual(['Only on the left: 4', 'Only on the right: 1', 'Newer on the left: 2', 'Newer on the right: 0', 'Different: 0', 'Same: 3']);
    expect(Object.keys(await dots(0)).sort()).toEqual(['Notes.txt', 'deep', 'newdir', 'newer.txt', 'olddir', 'same.txt']);
    expect(Object.keys(await dots(1)).sort()).toEqual(['deep', 'newer.txt', 'notes.txt', 'olddir', 'same.txt']);
    // Closing keeps the dots; changing folder drops them.
    await button('Close').click();
    expect(await dots(0)).toHaveProperty('Notes.txt', 'left only');
    await openFolder(page, join(left, 'deep'), 0);
    await runCommand(page, 'nav.up', { pane: 0 });
    await idle(page);
    expect(await dots(0)).toEqual({});
    expect(await dots(1)).toHaveProperty('notes.txt', 'right only');
  });

  it('"Sync → right" copies a folder only on the left but not a folder newer on the left', async () => {
    // Folders on both sides compare as "same"; the answer is changed so that
    // olddir reads "left_newer", which the page must not sync.
    await page.route('**/call/compare_dirs', async (route) => {
      const answer = await route.fetch();
      const body = JSON.parse(await answer.text());
      for (const row of body.ok) if (row.rel === 'olddir') row.status = 'left_newer';
      await route.fulfill({ response: answer, body: JSON.stringify(body) });
    });
    const specs: any[] = [];
    const onRequest = (r: any) => {
      if (r.url().endsWith('/call/queue_job')) specs.push(JSON.parse(r.postData()).spec);
    };
    page.on('request', onRequest);
    await restart(page, both(dir(left), dir(right)));
    await idle(page);
    await openCompare();
    await button('Sync → right').click();
    await expect.poll(() => specs.length).toBe(1);
    expect(specs[0]).toEqual({ kind: 'sync', sources: [left], dest: right, rels: ['Notes.txt', 'newdir', 'newer.txt'], label: 'Sync 3 items → right' });
    await expect.poll(() => existsSync(join(right, 'newdir', 'f.txt')), { timeout: 10000 }).toBe(true);
    await expect.poll(() => readFileSync(join(right, 'newer.txt'), 'utf8'), { timeout: 10000 }).toBe('fresh');
    expect(readFileSync(join(right, 'Notes.txt'), 'utf8')).toBe('left notes');
    expect(readFileSync(join(right, 'notes.txt'), 'utf8')).toBe('right notes');
    expect(readFileSync(join(right, 'olddir', 'a.txt'), 'utf8')).toBe('old!');
    page.off('request', onRequest);
    await page.unroute('**/call/compare_dirs');
  });

  it('"Sync both ways" with differences only on the left queues one job; matching folders queue none', async () => {
    const a = join(rig.fx.root, 'onlyL');
    const b = join(rig.fx.root, 'onlyR');
    put(join(a, 'shared.txt'), 'x');
    put(join(b, 'shared.txt'), 'x');
    put(join(a, 'extra.txt'), 'extra');
    const specs: any[] = [];
    const onRequest = (r: any) => {
      if (r.url().endsWith('/call/queue_job')) specs.push(JSON.parse(r.postData()).spec);
    };
    page.on('request', onRequest);
    await restart(page, both(dir(a), dir(b)));
    await idle(page);
    await openCompare();
    await button('Sync both ways').click();
    await expect.poll(() => existsSync(join(b, 'extra.txt')), { timeout: 10000 }).toBe(true);
    expect(specs.map((s) => s.label)).toEqual(['Sync 1 item → onlyR']);
    // Now the folders match.
    await openCompare();
    await button('Sync both ways').click();
    await expect.poll(() => page.locator('.notices .text').last().textContent()).toBe('Nothing to sync. The folders already match.');
    expect(specs).toHaveLength(1);
    page.off('request', onRequest);
  });
});

describe('checksums', () => {
  const text = 'checksum me\n';
  const sha256 = createHash('sha256').update(text).digest('hex');

  it('shows five digests, copies one, and checks a pasted upper-case SHA-256', async () => {
    const file = join(rig.fx.root, 'sums', 'data.txt');
    put(file, text);
    await restart(page, both(dir(join(rig.fx.root, 'sums')), dir(left)));
    await idle(page);
    await page.locator(`${pane(0)} .row`, { hasText: 'data.txt' }).click();
    await bar('Checksums').click();
    expect(await dialog().locator('h2').textContent()).toBe('Checksums: data.txt');
    await dialog().locator('.sum-row').first().waitFor();
    const rows = await dialog().locator('.sum-row').evaluateAll((els) => els.map((e) => [e.querySelector('.sum-label')!.textContent, e.querySelector('.sum-value')!.textContent]));
    expect(rows).toEqual([
      ['MD5', createHash('md5').update(text).digest('hex')],
      ['SHA-1', createHash('sha1').update(text).digest('hex')],
      ['SHA-256', sha256],
      ['SHA-512', createHash('sha512').update(text).digest('hex')],
      ['CRC32', expect.stringMatching(/^[0-9a-f]{8}$/)],
    ]);
    await dialog().locator('.sum-row[data-key="sha256"] button').click();
    await expect.poll(() => page.locator('.notices .text').last().textContent()).toBe('SHA-256 copied');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(sha256);
    const paste = dialog().getByPlaceholder('Paste a checksum to compare');
    await paste.fill(`  ${sha256.toUpperCase()} `);
    expect(await dialog().locator('.sum-row.match').getAttribute('data-key')).toBe('sha256');
    expect(await dialog().locator('.sum-verdict').textContent()).toBe('✓ Match: the file is exactly what was expected.');
    await paste.fill('0123');
    expect(await dialog().locator('.sum-row.match').count()).toBe(0);
    expect(await dialog().locator('.sum-verdict').textContent()).toBe('✗ No match: the file differs or the checksum is for another file.');
    await paste.fill('');
    expect(await dialog().locator('.sum-verdict').textContent()).toBe('');
    await page.keyboard.press('Escape');
  });

  it('asks for a file when a folder is focused', async () => {
    await restart(page, both(dir(left), dir(right)));
    await idle(page);
    await page.locator(`${pane(0)} .row`, { hasText: 'newdir' }).click();
    await bar('Checksums').click();
    expect(await page.locator('.notices .text').last().textContent()).toBe('Pick a file to check.');
    expect(await dialog().count()).toBe(0);
  });
});
