// File operations from the page against `tessel serve`: delete to the Trash
// and for good, job notices and Undo, the destination and conflict dialogs,
// compress and extract, new items, Properties, both context menus and the
// multi-rename dialog. Every check reads the files on disk.
import { closeSync, existsSync, ftruncateSync, mkdirSync, openSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, rowNames, rowOf, shown, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;
let n = 0;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
});

const pane0 = '.pane[data-pane="0"]';
const row = (name: string, pane = 0) => rowOf(page, name, pane);
const dialog = () => page.locator('[role="dialog"]');
const menuLabels = () => page.$$eval('.menu[data-level="0"] .menu-item', (els) => els.map((e) => e.querySelector('.menu-label')!.textContent!));
const menuKeys = () =>
  page.$$eval('.menu[data-level="0"] .menu-item', (els) => Object.fromEntries(els.map((e) => [e.querySelector('.menu-label')!.textContent!, e.querySelector('.menu-key')!.textContent!])));
const trashNames = () => {
  const dir = join(rig.fx.home, '.local/share/Trash/files');
  return existsSync(dir) ? readdirSync(dir) : [];
};

/** A fresh folder with the given files (name → content) and folders (name ending in "/"). */
function folder(files: Record<string, string>): string {
  n += 1;
  const dir = join(rig.fx.root, `ops${n}`);
  mkdirSync(dir);
  for (const [name, content] of Object.entries(files)) {
    if (name.endsWith('/')) mkdirSync(join(dir, name), { recursive: true });
    else writeFileSync(join(dir, name), content);
  }
  return dir;
}

async function open(paths: string[], extra: Record<string, unknown> = {}): Promise<void> {
  await restart(page, at(paths, extra));
  await idle(page);
}

async function notice(text: string | RegExp) {
  const note = page.locator('.notice', { hasText: text }).last();
  await note.waitFor();
  return note;
}

async function press(key: string): Promise<void> {
  await page.locator(`${pane0} .list`).focus();
  await page.keyboard.press(key);
}

describe('delete', () => {
  it('moves one file to the Trash without asking; Undo brings it back; a short job never opens the panel', async () => {
    const dir = folder({ 'report.txt': 'r', 'keep.txt': 'k' });
    await open([dir]);
    await row('report.txt').click();
    await press('Delete');
    const note = await notice('Delete report.txt: done');
    expect(await dialog().count()).toBe(0);
    expect(existsSync(join(dir, 'report.txt'))).toBe(false);
    expect(trashNames()).toContain('report.txt');
    expect(await page.locator('.jobs-panel').count()).toBe(0);
    await note.locator('button', { hasText: 'Undo' }).click();
    await notice(/^Restored 1 item from the /);
    await expect.poll(() => existsSync(join(dir, 'report.txt'))).toBe(true);
    await row('report.txt').waitFor();
  });

  it('labels several items by count and asks before deleting for good', async () => {
    const dir = folder({ 'a.txt': 'a', 'b.txt': 'b', 'c/': '' });
    await open([dir]);
    await press('Control+a');
    await press('Delete');
    await notice('Delete 3 items: done');
    expect(readdirSync(dir)).toEqual([]);

    const dir2 = folder({ 'report.txt': 'r' });
    await open([dir2]);
    await row('report.txt').click();
    await press('Shift+Delete');
    await dialog().waitFor();
    expect(await dialog().locator('h2').textContent()).toBe('Delete permanently?');
    expect(await dialog().textContent()).toContain("report.txt will be gone for good. This can't be undone.");
    // Cancel keeps the file.
    await dialog().locator('button', { hasText: 'Cancel' }).click();
    expect(existsSync(join(dir2, 'report.txt'))).toBe(true);
    await press('Shift+Delete');
    await dialog().locator('button.danger', { hasText: 'Delete permanently' }).click();
    await notice('Delete report.txt permanently: done');
    expect(existsSync(join(dir2, 'report.txt'))).toBe(false);
  });
});

describe('copy and move', () => {
  it('copies through the destination dialog (no Browse… in a browser), with chips of the recent folders', async () => {
    const src = folder({ 'one.txt': '1' });
    const dest = folder({});
    await open([src], { recent: [dest] });
    await row('one.txt').click();
    await press('F5');
    await dialog().waitFor();
    expect(await dialog().locator('h2').textContent()).toBe('Copy one.txt');
    expect(await dialog().locator('.dest-browse').count()).toBe(0);
    expect(await dialog().locator('button.primary').textContent()).toBe('Copy (F5)');
    // The recent folder that is not the source's own is proposed.
    expect(await dialog().locator('input.field').inputValue()).toBe(dest);
    expect(await dialog().locator('.chip').first().getAttribute('title')).toBe(dest);
    await page.keyboard.press('F5');
    await notice(/Copy one\.txt to ops\d+: done/);
    expect(readFileSync(join(dest, 'one.txt'), 'utf8')).toBe('1');
    expect(existsSync(join(src, 'one.txt'))).toBe(true);
  });

  it('asks about conflicts once, lists eight names and "and 2 more", and does what each answer says', async () => {
    const names = Array.from({ length: 10 }, (_, i) => `f${i}.txt`);
    const make = (content: string) => folder(Object.fromEntries(names.map((x) => [x, content])));
    const run = async (answer: string | null, src: string, dest: string) => {
      await open([src]);
      await press('Control+a');
      await press('F6');
      await dialog().locator('input.field').fill(dest);
      await page.keyboard.press('Enter');
      await expect.poll(() => dialog().locator('h2').textContent()).toMatch(/^10 items already in ops\d+$/);
      if (answer === null) await page.keyboard.press('Escape');
      else await dialog().locator('button', { hasText: answer }).click();
    };
    // The list and its muted tail.
    const src = make('new');
    const dest = make('old');
    await run(null, src, dest);
    // (Escape above closed the dialog; open it again to read it.)
    await press('F6');
    await dialog().locator('input.field').fill(dest);
    await page.keyboard.press('Enter');
    await dialog().locator('.conflict-names').waitFor();
    expect(await dialog().locator('.conflict-names li').count()).toBe(8);
    expect(await dialog().locator('.conflict-more').textContent()).toBe('and 2 more');
    expect(await dialog().textContent()).toContain('Replaced files go to the Trash, so you can undo.');
    expect(await dialog().locator('.dlg-foot button').allTextContents()).toEqual(['Cancel', 'Skip them', 'Keep both', 'Replace']);
    await dialog().locator('button', { hasText: 'Cancel' }).click();
    expect(readFileSync(join(dest, 'f0.txt'), 'utf8')).toBe('old');
    expect(readdirSync(src).length).toBe(10);

    await run('Skip them', src, dest);
    await notice(/Move 10 items to ops\d+: done/);
    expect(readFileSync(join(dest, 'f0.txt'), 'utf8')).toBe('old');
    expect(readdirSync(dest).length).toBe(10);

    const src2 = make('two');
    await run('Keep both', src2, dest);
    await notice(/Move 10 items to ops\d+: done/);
    expect(readdirSync(dest).length).toBe(20);
    expect(readFileSync(join(dest, 'f0.txt'), 'utf8')).toBe('old');
    expect(readdirSync(src2)).toEqual([]);

    const src3 = make('three');
    await run('Replace', src3, dest);
    await notice(/Move 10 items to ops\d+: done/);
    expect(readFileSync(join(dest, 'f0.txt'), 'utf8')).toBe('three');
    expect(readdirSync(src3)).toEqual([]);
  }, 90_000);

  it('shows a refused request as an error notice', async () => {
    const src = folder({ 'x.txt': 'x' });
    await open([src]);
    await row('x.txt').click();
    await press('F5');
    await dialog().locator('input.field').fill(join(src, 'x.txt', 'nowhere'));
    await page.keyboard.press('Enter');
    const note = page.locator('.notice.error').last();
    await note.waitFor();
    expect((await note.textContent())!.length).toBeGreaterThan(0);
  });
});

describe('compress and extract', () => {
  it('proposes the ZIP name, compresses, and extracts next to the archive', async () => {
    const dir = folder({ 'photos.2024/': '', 'photos.2024/a.txt': 'A' });
    await open([dir]);
    await row('photos.2024').click();
    await page.locator('.cmd', { hasText: 'Compress' }).click();
    await dialog().waitFor();
    const field = dialog().locator('input.field');
    expect(await field.inputValue()).toBe('photos.zip');
    expect(await field.evaluate((i: HTMLInputElement) => i.value.slice(i.selectionStart!, i.selectionEnd!))).toBe('photos');
    await field.fill('Backup.ZIP');
    await page.keyboard.press('Enter');
    await notice('Compress to Backup.ZIP: done');
    expect(existsSync(join(dir, 'Backup.ZIP'))).toBe(true);
    // A ZIP file whatever the letter case of its extension.
    expect(readFileSync(join(dir, 'Backup.ZIP')).subarray(0, 2).toString()).toBe('PK');

    await row('Backup.ZIP').click({ button: 'right' });
    const labels = await menuLabels();
    expect(labels).toContain('Browse archive');
    expect(labels).toContain('Extract to “Backup”');
    await page.locator('.menu-item', { hasText: 'Extract to “Backup”' }).click();
    await notice('Extract Backup.ZIP: done');
    expect(readFileSync(join(dir, 'Backup', 'photos.2024', 'a.txt'), 'utf8')).toBe('A');
  });
});

describe('context menus', () => {
  it('offers the row menu by the targets: one file, one folder, several, with key hints', async () => {
    const dir = folder({ 'a.txt': 'a', 'b.txt': 'b', 'sub/': '' });
    await open([dir]);
    await row('a.txt').click({ button: 'right' });
    let labels = await menuLabels();
    for (const l of ['Open', 'Open with…', 'Copy to…', 'Move to…', 'Rename', 'Delete', 'Compress to ZIP…', 'Show in file manager', 'Delete permanently', 'Properties']) {
      expect(labels).toContain(l);
    }
    expect(labels).not.toContain('Open in new tab');
    expect(labels).not.toContain('Multi-rename…');
    const keys = await menuKeys();
    expect(keys['Copy to…']).toBe('F5');
    expect(keys['Delete']).toBe('Del');
    expect(keys['Delete permanently']).toBe('Shift+Del');
    expect(keys['Properties']).toBe('Alt+Enter');
    await page.keyboard.press('Escape');

    await row('sub').click({ button: 'right' });
    labels = await menuLabels();
    expect(labels).toEqual(expect.arrayContaining(['Open in new tab', 'Calculate size', 'Add to favorites', 'Open terminal here']));
    expect(labels).not.toContain('Open with…');
    await page.keyboard.press('Escape');

    await row('a.txt').click();
    await row('b.txt').click({ modifiers: ['Control'] });
    await row('b.txt').click({ button: 'right' });
    labels = await menuLabels();
    expect(labels).toContain('Rename many…');
    expect(labels).toContain('Multi-rename…');
    expect(labels).not.toContain('Rename');
    await page.keyboard.press('Escape');
  });

  it('offers only the drive entries on This PC and the archive entries inside an archive', async () => {
    await restart(page, { seenWelcome: true, panes: [{ tabs: [{ kind: 'pc' }], active: 0 }] });
    await idle(page);
    await page.locator(`${pane0} .row`).first().click({ button: 'right' });
    expect(await menuLabels()).toEqual(['Open', 'Open in new tab', 'Add to favorites', 'Open terminal here', 'Show in file manager', 'Properties']);
    await page.keyboard.press('Escape');
    // The background menu of This PC has no folder entries.
    const list = (await page.locator(`${pane0} .list`).boundingBox())!;
    await page.mouse.click(list.x + list.width / 2, list.y + list.height - 10, { button: 'right' });
    expect(await menuLabels()).toEqual(['View', 'Sort by', 'Show hidden files', 'Refresh']);
    await page.keyboard.press('Escape');

    const dir = folder({ 'in/': '', 'in/m.txt': 'm' });
    await open([dir]);
    await row('in').click();
    await page.locator('.cmd', { hasText: 'Compress' }).click();
    await page.keyboard.press('Enter');
    await notice('Compress to in.zip: done');
    await row('in.zip').dblclick();
    await expect.poll(() => shown(page)).toBe('archive');
    await idle(page);
    await row('in').waitFor();
    await row('in').click({ button: 'right' });
    expect(await menuLabels()).toEqual(['Open', 'Extract…', 'Extract everything…', 'Properties']);
    await page.keyboard.press('Escape');
    // F5 inside an archive asks where to extract, not where to copy.
    await press('F5');
    expect(await dialog().locator('h2').textContent()).toBe('Extract 1 item');
    expect(await dialog().locator('.field-label').textContent()).toBe('Extract to folder');
    await page.keyboard.press('Escape');
  });

  it('opens the background menu on empty space with the folder entries', async () => {
    const dir = folder({ 'a.txt': 'a' });
    await open([dir]);
    await row('a.txt').click();
    const box = (await page.locator(`${pane0} .list`).boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - 10, { button: 'right' });
    const labels = await menuLabels();
    expect(labels).toEqual([
      'New folder',
      'New text document',
      'View',
      'Sort by',
      'Show hidden files',
      'Refresh',
      'Select all',
      'Calculate folder sizes',
      'Filter…',
      'Add to favorites',
      'Open terminal here',
      'Open in file manager',
    ]);
    const keys = await menuKeys();
    expect(keys['New folder']).toBe('F7');
    expect(keys['New text document']).toBe('Shift+F4');
    expect(await page.locator(`${pane0} .row[aria-selected="true"]`).count()).toBe(0);
    await page.keyboard.press('Escape');
  });
});

describe('new items and Properties', () => {
  it('proposes a free folder name, creates, selects, and undoes from the notice', async () => {
    const dir = folder({ 'New folder/': '', 'new folder (2)/': '' });
    await open([dir]);
    await press('F7');
    const field = dialog().locator('input.field');
    expect(await field.inputValue()).toBe('New folder (3)');
    await page.keyboard.press('Enter');
    const note = await notice('Created New folder (3)');
    expect(existsSync(join(dir, 'New folder (3)'))).toBe(true);
    await expect.poll(() => row('New folder (3)').getAttribute('aria-selected')).toBe('true');
    await note.locator('button', { hasText: 'Undo' }).click();
    await expect.poll(() => existsSync(join(dir, 'New folder (3)'))).toBe(false);

    await press('Shift+F4');
    expect(await dialog().locator('h2').textContent()).toBe('New text document');
    expect(await dialog().locator('input.field').inputValue()).toBe('New text document.txt');
    await dialog().locator('input.field').fill('notes.txt');
    await page.keyboard.press('Enter');
    await notice('Created notes.txt');
    expect(readFileSync(join(dir, 'notes.txt'), 'utf8')).toBe('');
  });

  it('shows the facts of a file, a folder with what it contains, and a drive', async () => {
    const dir = folder({ 'f.txt': 'hello', 'sub/': '', 'sub/a.txt': 'aaaa', 'sub/b.txt': 'bb', 'sub/deep/': '' });
    await open([dir]);
    await row('f.txt').click();
    await press('Alt+Enter');
    expect(await dialog().locator('h2').textContent()).toBe('Properties');
    expect(await dialog().locator('.prop-name').textContent()).toBe('f.txt');
    expect(await dialog().textContent()).toContain('5 B (5 bytes)');
    expect(await dialog().textContent()).toContain(dir);
    expect(await dialog().locator('.dlg-foot button').allTextContents()).toContain('Show in file manager');
    await page.keyboard.press('Escape');

    await row('sub').click();
    await press('Alt+Enter');
    await expect.poll(() => dialog().locator('.prop-contains').textContent()).toBe('6 B in 2 files, 1 folder');
    await page.keyboard.press('Escape');

    await restart(page, { seenWelcome: true, panes: [{ tabs: [{ kind: 'pc' }], active: 0 }] });
    await idle(page);
    await page.locator(`${pane0} .row`).first().click();
    await press('Alt+Enter');
    await expect.poll(() => dialog().locator('.prop-contains').textContent()).toMatch(/ free of /);
    await page.keyboard.press('Escape');
  });
});

describe('multi-rename', () => {
  it('previews, renames the changed names as one batch, and undoes it', async () => {
    const dir = folder({ 'a.jpg': '', 'b.jpg': '', 'c.jpg': '' });
    await open([dir]);
    await press('Control+a');
    await press('Control+m');
    expect(await dialog().locator('h2').textContent()).toBe('Rename 3 items');
    const pattern = dialog().getByLabel('Name pattern');
    await pattern.fill('Photo [C]');
    await dialog().getByLabel('Digits').fill('3');
    expect(await dialog().locator('.mr-summary').textContent()).toBe('3 names will change');
    expect(await dialog().locator('tbody td:last-child').allTextContents()).toEqual(['Photo 001', 'Photo 002', 'Photo 003']);
    // A bad regular expression marks every row and Rename refuses.
    await dialog().getByLabel('Find', { exact: true }).fill('(');
    await dialog().getByLabel('Find is a regular expression').check();
    expect(await dialog().locator('tr.bad').count()).toBe(3);
    expect(await dialog().locator('.mr-summary').textContent()).toBe('0 names will change, 3 with problems');
    await dialog().getByLabel('Find is a regular expression').uncheck();
    await dialog().getByLabel('Find', { exact: true }).fill('');
    // A chip puts its token at the cursor.
    await pattern.fill('x ');
    await dialog().locator('.chip', { hasText: '[C] Counter' }).click();
    expect(await pattern.inputValue()).toBe('x [C]');
    await pattern.fill('Photo [C]');
    await dialog().locator('button.primary', { hasText: 'Rename' }).click();
    const note = await notice('Renamed 3 items');
    expect(readdirSync(dir).sort()).toEqual(['Photo 001', 'Photo 002', 'Photo 003']);
    await note.locator('button', { hasText: 'Undo' }).click();
    await expect.poll(() => readdirSync(dir).sort()).toEqual(['a.jpg', 'b.jpg', 'c.jpg']);
    // The list reloads after the undo; the next batch starts from its rows.
    await expect.poll(async () => (await rowNames(page)).sort()).toEqual(['a.jpg', 'b.jpg', 'c.jpg']);

    // Names marked in red are never sent: a duplicate refuses the whole batch.
    await press('Control+a');
    await press('Control+m');
    await dialog().getByLabel('Name pattern').fill('same.[E]');
    expect(await dialog().locator('tr.bad').count()).toBe(3);
    expect(await dialog().locator('tr.bad td:last-child').first().textContent()).toBe('same.jpg  Duplicate name');
    await dialog().locator('button.primary', { hasText: 'Rename' }).click();
    await notice('Fix the names marked in red first.');
    expect(readdirSync(dir).sort()).toEqual(['a.jpg', 'b.jpg', 'c.jpg']);
   }, 60_000);
});

describe('jobs panel', () => {
  it('opens from the status bar, lists finished jobs newest first, and clears them', async () => {
    const dir = folder({ 'a.txt': 'a', 'b.txt': 'b' });
    await open([dir]);
    await row('a.txt').click();
    await press('Delete');
    await notice('Delete a.txt: done');
    await row('b.txt').click();
    await press('Delete');
    await notice('Delete b.txt: done');
    await page.locator('.st-jobs').click();
    const panel = page.locator('.jobs-panel');
    await panel.waitFor();
    const labels = await panel.locator('.job-label').allTextContents();
    expect(labels.slice(0, 2)).toEqual(['Delete b.txt', 'Delete a.txt']);
    expect(await panel.locator('.job').first().locator('.job-status').textContent()).toBe('done');
    await panel.locator('.job').first().locator('.job-undo').click();
    await expect.poll(() => existsSync(join(dir, 'b.txt'))).toBe(true);
    await panel.locator('button', { hasText: 'Clear finished' }).click();
    expect(await panel.locator('.job').count()).toBe(0);
    expect(await panel.locator('.jobs-empty').isVisible()).toBe(true);
    await page.locator('.st-jobs').click();
    expect(await panel.count()).toBe(0);
  });

  it('offers "Undo what finished" when a move fails half-way, and undoes the part that was done', async () => {
    const dir = folder({ 'A/': '', 'A/a.txt': 'a', 'B/': '', 'B/inner/': '' });
    await open([dir]);
    await press('Control+a');
    await press('F6');
    await dialog().locator('input.field').fill(join(dir, 'B', 'inner'));
    await page.keyboard.press('Enter');
    const note = await notice(/Move 2 items to inner: Can't put B inside itself\./);
    expect(await note.getAttribute('class')).toContain('error');
    expect(existsSync(join(dir, 'B', 'inner', 'A', 'a.txt'))).toBe(true);
    await note.locator('button', { hasText: 'Undo what finished' }).click();
    await expect.poll(() => existsSync(join(dir, 'A', 'a.txt'))).toBe(true);
    expect(existsSync(join(dir, 'B', 'inner', 'A'))).toBe(false);
  });

  it('opens by itself for a job that runs past 900 ms; cancel leaves no partial file', async () => {
    // A sparse source: big to copy, nothing on disk.
    const src = folder({});
    const fd = openSync(join(src, 'big.bin'), 'w');
    ftruncateSync(fd, 8 * 1024 ** 3);
    closeSync(fd);
    const dest = folder({});
    await open([src]);
    await row('big.bin').click();
    await press('F5');
    await dialog().locator('input.field').fill(dest);
    await page.keyboard.press('Enter');
    const block = page.locator('.jobs-panel .job.running');
    await block.waitFor({ timeout: 20_000 });
    expect(await block.locator('.job-label').textContent()).toMatch(/^Copy big\.bin to ops\d+$/);
    await block.locator('.job-cancel').click();
    await notice(/Copy big\.bin to ops\d+: cancelled/);
    expect(await page.locator('.jobs-panel .job').first().locator('.job-status').textContent()).toBe('cancelled');
    expect(readdirSync(dest)).toEqual([]);
  }, 60_000);
});
