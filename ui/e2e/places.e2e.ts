// The sidebar's places as a new user meets them: drives named the way this
// system names them, following mounts while the page is open, and the Trash.
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './browser';
import { at, idle, makeTree, restart } from './page_harness';
import { makeFixture, serve, type Fixture, type Served } from './support';

let fx: Fixture;
let server: Served;
let browser: Browser;
let page: Page;
let tree: string;
let mounts: string; // the mount table the backend reads

// A mount table of real folders below the fixture (the drives' sizes are
// asked of them), on devices that don't exist, so no real label is found.
function writeMounts(points: string[]): void {
  const line = (dev: string, p: string) => `/dev/tessel-test-${dev} ${p.replace(/ /g, '\\040')} ext4 rw 0 0`;
  writeFileSync(mounts, [line('root', '/'), ...points.map((p, i) => line(String(i), p))].join('\n') + '\n');
}

beforeAll(async () => {
  fx = makeFixture();
  tree = makeTree(fx.root);
  mounts = join(fx.root, 'mounts');
  writeMounts([]);
  server = await serve(['--port', '0'], { ...fx.env, TESSEL_MOUNT_TABLE: mounts });
  browser = await launchChromium();
  page = await (await browser.newContext({ viewport: { width: 1300, height: 800 } })).newPage();
  await page.goto(server.url);
  await page.waitForSelector('#app[data-ready="true"]');
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  fx?.cleanup();
});

const driveItems = () =>
  page.$$eval('.sidebar .side-item', (items) =>
    items
      .filter((i) => i.querySelector('.mini-bar') !== null)
      .map((i) => ({ label: i.querySelector('.side-label')!.textContent, title: i.getAttribute('title') })),
  );

describe('drives in the sidebar', () => {
  it('are named by label or mount folder, whole, with the mount point as tooltip, and follow mounts', async () => {
    const disks = ['backup', 'photos 2024', 'backup2'].map((n) => join(fx.root, 'media', n));
    for (const d of disks) mkdirSync(d, { recursive: true });
    writeMounts(disks.slice(0, 2));
    await restart(page, at([tree]));
    await idle(page);
    expect(await driveItems()).toEqual([
      { label: 'Local Disk', title: '/' },
      { label: 'backup', title: disks[0] },
      { label: 'photos 2024', title: disks[1] },
    ]);
    const labels = page.locator('.sidebar .side-item .side-label');
    for (const l of await labels.all()) expect(await l.evaluate((e) => e.scrollWidth <= e.clientWidth)).toBe(true);
    // Mounted and unmounted while the page stays open, without a focus change.
    writeMounts([disks[0], disks[2]]);
    await expect
      .poll(async () => (await driveItems()).map((d) => d.label), { timeout: 15000 })
      .toEqual(['Local Disk', 'backup', 'backup2']);
  });
});

describe('the Trash', () => {
  const dialog = () => page.locator('.dialog').first();
  // Rows of the Trash dialog from the test's own folder: other trashes of
  // this machine may hold items of other programs.
  const rows = (from: string) =>
    dialog().locator('.trash-table tbody tr').evaluateAll(
      (trs, folder) =>
        trs
          .filter((tr) => tr.querySelector('.trash-folder')!.textContent === folder)
          .map((tr) => ({ name: tr.querySelector('.trash-name')!.textContent, dated: tr.querySelector('.trash-date')!.textContent !== '' })),
      from,
    );
  const row = (name: string) => dialog().locator('.trash-table tbody tr', { has: page.locator('.trash-name', { hasText: name }) });

  it('lists what was deleted, restores ticked items where they came from, deletes others for good after a question', async () => {
    const work = join(fx.root, 'work');
    mkdirSync(join(work, 'old folder'), { recursive: true });
    writeFileSync(join(work, 'old folder', 'inside.txt'), 'x');
    writeFileSync(join(work, 'letter.txt'), 'dear');
    writeFileSync(join(work, 'keep.txt'), 'keep');
    await restart(page, at([work]));
    await idle(page);
    for (const name of ['letter.txt', 'old folder', 'keep.txt']) {
      const id = await page.evaluate((p) => (window as any).tessel.callBackend('queue_job', { spec: { kind: 'trash', sources: [p] } }), join(work, name));
      expect(typeof id).toBe('number');
      await expect.poll(() => existsSync(join(work, name))).toBe(false);
    }
    await page.locator('.sidebar .side-item', { hasText: 'Trash' }).click();
    await expect.poll(() => rows(work)).toHaveLength(3);
    expect((await rows(work)).sort((a, b) => a.name!.localeCompare(b.name!))).toEqual([
      { name: 'keep.txt', dated: true },
      { name: 'letter.txt', dated: true },
      { name: 'old folder', dated: true },
    ]);
    // Restore: back where it was, gone from the list.
    await row('letter.txt').locator('input[type=checkbox]').check();
    await dialog().getByRole('button', { name: 'Restore' }).click();
    await expect.poll(() => existsSync(join(work, 'letter.txt'))).toBe(true);
    expect(readFileSync(join(work, 'letter.txt'), 'utf8')).toBe('dear');
    await expect.poll(() => rows(work)).toHaveLength(2);
    // Delete for good: asked first; Cancel keeps it.
    await row('old folder').locator('input[type=checkbox]').check();
    await dialog().getByRole('button', { name: 'Delete for good' }).click();
    const question = page.locator('.dialog').last();
    expect(await question.locator('.dlg-body').textContent()).toBe('Delete "old folder" for good? This can\'t be undone.');
    await question.getByRole('button', { name: 'Cancel' }).click();
    expect(await rows(work)).toHaveLength(2);
    await dialog().getByRole('button', { name: 'Delete for good' }).click();
    await page.locator('.dialog').last().getByRole('button', { name: 'Delete for good' }).click();
    await expect.poll(async () => (await rows(work)).map((r) => r.name)).toEqual(['keep.txt']);
    const trashFiles = join(fx.home, '.local/share/Trash/files');
    expect(readdirSync(trashFiles)).not.toContain('old folder');
    expect(readdirSync(trashFiles)).toContain('keep.txt');
    // Empty Trash asks too (answered Cancel here: it would empty every trash of this machine).
    await dialog().getByRole('button', { name: 'Empty Trash' }).click();
    expect(await page.locator('.dialog').last().locator('.dlg-body').textContent()).toMatch(/^Delete all \d+ items? in the Trash for good\? This can't be undone\.$/);
    await page.locator('.dialog').last().getByRole('button', { name: 'Cancel' }).click();
    expect(readdirSync(trashFiles)).toContain('keep.txt');
    await page.keyboard.press('Escape');
  });
});

describe('typed folders', () => {
  it('completes folders in the path bar: Tab as far as they agree, a drop-down of matches', async () => {
    mkdirSync(join(tree, 'Sub Two'), { recursive: true });
    await restart(page, at([tree]));
    await idle(page);
    const bar = (await page.locator('.pane[data-pane="0"] .crumbs').boundingBox())!;
    await page.click('.pane[data-pane="0"] .crumbs', { position: { x: bar.width - 4, y: bar.height / 2 } });
    const field = page.locator('.pane[data-pane="0"] .path-field');
    const options = () => page.$$eval('.pane[data-pane="0"] datalist option', (o) => o.map((x) => (x as HTMLOptionElement).value));
    await field.fill(`${tree}/S`);
    await expect.poll(options).toEqual([join(tree, 'Sub Folder'), join(tree, 'Sub Two')]);
    await field.press('Tab');
    await expect.poll(() => field.inputValue()).toBe(`${tree}/Sub `);
    await field.press('F');
    await field.press('Tab');
    await expect.poll(() => field.inputValue()).toBe(`${tree}/Sub Folder/`);
    // Files are never offered; the field keeps the focus.
    await field.fill(`${tree}/file`);
    await field.press('Tab');
    expect(await field.evaluate((f) => f === document.activeElement)).toBe(true);
    expect(await options()).toEqual([]);
    await field.press('Escape');
  });

  it('"Copy to…" completes the typed folder and, in a browser, offers a folder tree', async () => {
    await restart(page, at([tree]));
    await idle(page);
    await page.locator('.pane[data-pane="0"] .row', { hasText: 'file2.txt' }).click();
    await page.keyboard.press('F5');
    const dialog = page.locator('.dialog');
    const field = dialog.getByLabel('To this folder:');
    await field.fill(`${tree}/ze`);
    await field.press('Tab');
    await expect.poll(() => field.inputValue()).toBe(`${tree}/zeta/`);
    // The tree shows the folders down to the proposed one and its subfolders.
    const treeItems = dialog.locator('.folder-tree .tree-item');
    await expect.poll(() => treeItems.count()).toBeGreaterThan(2);
    await dialog.locator('.folder-tree .tree-item', { hasText: 'empty' }).click();
    expect(await field.inputValue()).toBe(join(tree, 'empty'));
    await expect.poll(() => dialog.locator('.folder-tree .tree-item.open').last().textContent()).toBe('empty');
    await page.keyboard.press('Escape');
  });
});
