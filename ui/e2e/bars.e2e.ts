// The sidebar, favorites, command bar, command line and status bar in
// Chromium against `tessel serve`. Places and drives are answered by the test
// (the known folders and mounts of this machine are not the fixture's), and
// the command line's run_command is caught before it could start a terminal.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page, Route } from 'playwright-core';
import { beforeEach, describe, expect, it } from 'vitest';
import { at, idle, openFolder, restart, runCommand, shown, stored, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;
let favs: string[];
let placesAnswer: unknown;
let commandAnswer: unknown;
const commandCalls: unknown[] = [];

const answerWith = (route: Route, body: unknown) =>
  route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(body) });

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  favs = [1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => join(rig.fx.root, `fav${n}`));
  for (const f of favs) mkdirSync(f);
  await page.route('**/call/places', (route) => answerWith(route, placesAnswer));
  await page.route('**/call/drives', (route) =>
    answerWith(route, {
      ok: [
        { path: '/', label: 'System', kind: 'fixed', total: 1000, free: 50 },
        { path: '/media/stick', label: 'Stick', kind: 'removable', total: 1000, free: 900 },
      ],
    }),
  );
  await page.route('**/call/run_command', (route) => {
    commandCalls.push(route.request().postDataJSON());
    return answerWith(route, commandAnswer);
  });
});

beforeEach(() => {
  placesAnswer = {
    ok: [
      { id: 'music', label: 'Music', path: join(rig.fx.root, 'music') },
      { id: 'home', label: 'Home', path: rig.fx.home },
      { id: 'work', label: 'Work', path: join(rig.fx.root, 'work') },
    ],
  };
  commandAnswer = { ok: null };
  commandCalls.length = 0;
});

const pane0 = '.pane[data-pane="0"]';
const sections = () => page.$$eval('.side-sec', (els) => els.map((e) => e.querySelector('.side-title')!.textContent));
const labels = (title: string) =>
  page.$$eval(
    '.side-sec',
    (els, t) => els.filter((e) => e.querySelector('.side-title')!.textContent === t).flatMap((e) => [...e.querySelectorAll('.side-label')].map((l) => l.textContent)),
    title,
  );
const lastNotice = () => page.locator('.notice .text').last().textContent();
const status = () => page.textContent('.statusbar');

async function openTree(extra: Record<string, unknown> = {}): Promise<void> {
  await restart(page, at([rig.tree], { favorites: [], recent: [], ...extra }));
  await idle(page);
}

describe('sidebar', () => {
  it('shows its sections in order and leaves out the empty ones', async () => {
    await openTree();
    expect(await sections()).toEqual(['Quick access', 'This PC']);
    expect(await labels('Quick access')).toEqual(['Work', 'Home', 'Music']);
    // Drives by their labels alone (the mount point is the tooltip), then the Trash.
    expect(await labels('This PC')).toEqual(['This PC', 'System', 'Stick', 'Trash']);
    expect(await page.locator('.side-item', { hasText: 'Stick' }).getAttribute('title')).toBe('/media/stick');
    const bars = page.locator('.side-item .mini-bar');
    expect(await bars.nth(0).getAttribute('class')).toContain('full');
    expect(await bars.nth(1).getAttribute('class')).not.toContain('full');
    expect(await bars.nth(0).getAttribute('title')).toMatch(/ free of /);
    expect(await page.textContent('.side-foot')).toBe('by Quorvanev0.1.0');
    // Reading the places failed: no "Quick access"; "This PC" always shows.
    placesAnswer = { err: 'no places' };
    await openTree();
    expect(await sections()).toEqual(['This PC']);
    await page.locator('.side-item', { hasText: 'This PC' }).click();
    await idle(page);
    expect(await shown(page)).toBe('pc');
  });

  it('numbers nine favorites, adds a tenth without a hint and removes it again', async () => {
    await openTree({ favorites: favs });
    expect(await page.$$eval('.side-key', (els) => els.map((e) => e.textContent))).toEqual(favs.map((_, i) => `Ctrl+${i + 1}`));
    await page.focus(`${pane0} .list`);
    await page.keyboard.press('Control+d');
    expect(await lastNotice()).toBe('Added tree to favorites (Ctrl+9)');
    expect(await labels('Favorites')).toHaveLength(10);
    expect(await page.locator('.side-item', { hasText: /^tree/ }).locator('.side-key').count()).toBe(0);
    expect(await page.getAttribute(`${pane0} .star`, 'class')).toContain('on');
    expect((await stored(page)).favorites).toEqual([...favs, rig.tree]);
    await page.click(`${pane0} .star`);
    expect(await lastNotice()).toBe('Removed tree from favorites');
    expect((await stored(page)).favorites).toEqual(favs);
  });

  it('opens favorites by Ctrl+number, click and middle click, and marks the shown folder', async () => {
    await openTree({ favorites: favs.slice(0, 3) });
    await page.focus(`${pane0} .list`);
    await page.keyboard.press('Control+2');
    await idle(page);
    expect(await shown(page)).toBe(favs[1]);
    expect(await page.locator('.side-item.on .side-label').allTextContents()).toEqual(['fav2', 'fav2']);
    expect(await labels('Recent')).toEqual(['fav2']);
    // No fifth favorite: nothing happens.
    await page.keyboard.press('Control+5');
    expect(await shown(page)).toBe(favs[1]);
    await page.locator('.side-sec').filter({ hasText: 'Favorites' }).locator('.side-item', { hasText: 'fav3' }).click();
    await idle(page);
    expect(await shown(page)).toBe(favs[2]);
    await page.locator('.side-sec').filter({ hasText: 'Favorites' }).locator('.side-item', { hasText: 'fav1' }).click({ button: 'middle' });
    await idle(page);
    expect(await page.locator(`${pane0} .tab`).evaluateAll((els) => els.map((e) => e.getAttribute('title')))).toEqual([favs[2], favs[0]]);
  });

  it('offers the item menu, with the other pane only in dual mode', async () => {
    await openTree({ favorites: [favs[0]] });
    const item = page.locator('.side-sec').filter({ hasText: 'Favorites' }).locator('.side-item');
    await item.click({ button: 'right' });
    expect(await page.locator('.menu-label').allTextContents()).toEqual(['Open', 'Open in new tab', 'Remove from favorites', 'Open in file manager']);
    await page.keyboard.press('Escape');
    await openTree({ favorites: [favs[0]], advanced: true, dual: true });
    await item.click({ button: 'right' });
    expect(await page.locator('.menu-label').allTextContents()).toEqual(['Open', 'Open in new tab', 'Open in other pane', 'Remove from favorites', 'Open in file manager']);
    await page.locator('.menu-item', { hasText: 'Open in other pane' }).click();
    await idle(page);
    expect(await shown(page, 1)).toBe(favs[0]);
    await page.locator('.side-sec').filter({ hasText: 'Quick access' }).locator('.side-item', { hasText: 'Home' }).click({ button: 'right' });
    await page.locator('.menu-item', { hasText: 'Add to favorites' }).click();
    expect((await stored(page)).favorites).toEqual([favs[0], rig.fx.home]);
  });

  it('counts a favorite in another letter case on a Windows-style path as the same', async () => {
    await openTree({ favorites: ['C:\\Users\\Ann\\Docs', '/data/A'] });
    await runCommand(page, 'favorites.toggle', { target: 'c:\\users\\ann\\DOCS' });
    expect(await lastNotice()).toBe('Removed DOCS from favorites');
    // Forward-slash paths differ by case.
    await runCommand(page, 'favorites.toggle', { target: '/data/a' });
    expect(await lastNotice()).toBe('Added a to favorites (Ctrl+2)');
    expect((await stored(page)).favorites).toEqual(['/data/A', '/data/a']);
  });
});

describe('status bar', () => {
  it('shows counts, the selection size and the pills', async () => {
    await openTree();
    expect(await status()).toMatch(/^7 items.*50 B free on \/JobsSimple$/);
    await page.locator(`${pane0} .row:has(.nm:text-is("file2.txt"))`).click();
    await page.locator(`${pane0} .row:has(.nm:text-is("File1.TXT"))`).click({ modifiers: ['Control'] });
    expect(await page.textContent('.st-sel')).toBe('2 items selected · 2.4 KB');
    // Folders without a calculated size add nothing; the focused row alone is no selection.
    await page.locator(`${pane0} .row:has(.nm:text-is("zeta"))`).click();
    expect(await page.textContent('.st-sel')).toBe('1 item selected');
    await page.keyboard.press('Escape');
    expect(await page.locator('.st-sel').count()).toBe(0);
    // Two rows cut, a filter, hidden files shown, and jobs heard of.
    await page.locator(`${pane0} .row:has(.nm:text-is("file2.txt"))`).click();
    await page.locator(`${pane0} .row:has(.nm:text-is("File1.TXT"))`).click({ modifiers: ['Control'] });
    await page.keyboard.press('Control+x');
    await runCommand(page, 'filter.dialog');
    await page.getByRole('textbox', { name: 'Show only files matching' }).fill('*.png');
    await page.getByRole('button', { name: 'Apply' }).click();
    for (const [id, state] of [[1, 'queued'], [2, 'queued'], [3, 'running'], [4, 'done']] as const) {
      await page.evaluate((p) => (window as any).tessel.callBackend('test_emit', { channel: 'job', payload: JSON.stringify(p) }), { id: 900 + id, state });
    }
    await page.getByTitle('Show hidden files (Ctrl+H)', { exact: true }).click();
    await idle(page);
    expect(await page.$$eval('.statusbar .pill', (els) => els.map((e) => e.textContent))).toEqual(['Filter: *.png', 'Hidden files shown', 'Cut: 2 items']);
    expect(await page.textContent('.st-jobs')).toBe('3 jobs running');
    expect(await page.getAttribute('.st-jobs', 'class')).toContain('busy');
  });

  it('counts drives on This PC without free space, and names the mode', async () => {
    await openTree({ advanced: true });
    await page.locator(`${pane0} .crumb.pc`).click();
    await idle(page);
    expect(await page.textContent('.st-count')).toBe('2 items');
    expect(await page.locator('.st-free').count()).toBe(0);
    expect(await page.textContent('.mode-tag')).toBe('Advanced');
  });
});

describe('command bar', () => {
  const cmd = (label: string) => page.locator('.commandbar .cmd', { has: page.locator(`.cmd-label:text-is("${label}")`) });

  it('shows the Advanced group only in Advanced mode and offers only commands that are built', async () => {
    await openTree();
    // Every command of the bar is built.
    expect(await page.locator('.commandbar .cmd-label').allTextContents()).toEqual([
      'New folder',
      'Copy to',
      'Move to',
      'Rename',
      'Delete',
      'Compress',
      'Dual pane',
      'Compare',
      'Multi-rename',
      'Checksums',
      'Terminal',
    ]);
    expect(await cmd('Terminal').isVisible()).toBe(false);
    expect(await cmd('Multi-rename').isVisible()).toBe(false);
    const titles = await page.locator('.commandbar .cmd').evaluateAll((b) => b.map((x) => x.getAttribute('title')));
    expect(titles.slice(0, 6)).toEqual(['New folder (F7)', 'Copy to… (F5)', 'Move to… (F6)', 'Rename (F2)', 'Delete to Trash (Del)', 'Compress to ZIP']);
    expect(titles.slice(7, 10)).toEqual(['Compare and sync the two panes', 'Rename many files (Ctrl+M)', 'MD5 / SHA checksums']);
    expect(await cmd('Rename').isEnabled()).toBe(true);
    // A tooltip names a key only when the key table binds one.
    expect(await cmd('Rename').getAttribute('title')).toBe('Rename (F2)');
    expect(await page.getByRole('button', { name: 'Undo', exact: true }).getAttribute('title')).toBe('Undo (Ctrl+Z)');
    expect(await page.locator('.mode-switch').getAttribute('title')).toBe('Simple / Advanced (F10)');
    expect(await page.getByRole('button', { name: 'Keyboard shortcuts' }).getAttribute('title')).toBe('Keyboard shortcuts (F1)');
    expect(await page.getAttribute('input.search-box', 'placeholder')).toBe('Filter this folder · Enter searches all subfolders');
    await runCommand(page, 'mode.toggle');
    expect(await cmd('Terminal').isVisible()).toBe(true);
    expect(await cmd('Dual pane').getAttribute('class')).toContain('on');
    await cmd('Dual pane').click();
    expect((await stored(page)).dual).toBe(false);
    expect(await cmd('Dual pane').getAttribute('class')).not.toContain('on');
  });

  it('switches the view and hidden files; F10 switches the mode', async () => {
    await openTree();
    await page.getByTitle('Thumbnails', { exact: true }).click();
    expect(await page.locator(`${pane0} .list`).getAttribute('class')).toContain('grid');
    expect(await page.getByTitle('Thumbnails', { exact: true }).getAttribute('class')).toContain('on');
    await page.getByTitle('Details', { exact: true }).click();
    await page.getByTitle('Show hidden files (Ctrl+H)', { exact: true }).click();
    await idle(page);
    expect(await page.getByTitle('Show hidden files (Ctrl+H)', { exact: true }).getAttribute('class')).toContain('on');
    // The preview pane's switch, titled with its key.
    expect(await page.getByTitle('Preview pane (Alt+P)').count()).toBe(1);
    expect(await page.locator('.preview').isVisible()).toBe(true);
    await page.focus(`${pane0} .list`);
    await page.keyboard.press('F10');
    expect((await stored(page)).advanced).toBe(true);
    await page.keyboard.press('Escape');
    await page.keyboard.press('F10');
    expect((await stored(page)).advanced).toBe(false);
  });
});

describe('command line', () => {
  const field = () => page.getByRole('textbox', { name: 'Command line' });

  it('runs trimmed text in the folder, ignores blank input and keeps nothing', async () => {
    await openTree({ advanced: true });
    expect(await page.textContent('.cmd-prompt')).toBe(`${rig.tree}>`);
    await field().fill('   ');
    await field().press('Enter');
    expect(await field().inputValue()).toBe('');
    await field().fill('  echo hi  ');
    await field().press('Enter');
    expect(await field().inputValue()).toBe('');
    await expect.poll(() => commandCalls.length).toBe(1);
    expect(commandCalls).toEqual([{ cwd: rig.tree, command: 'echo hi' }]);
    // A failure shows its text; Escape returns to the list.
    commandAnswer = { err: 'No terminal found' };
    await field().fill('x');
    await field().press('Enter');
    await expect.poll(lastNotice).toBe('No terminal found');
    await field().press('Escape');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('list'))).toBe(true);
  });

  it('reads This PC and is disabled where no folder is shown', async () => {
    await openTree({ advanced: true });
    await page.locator(`${pane0} .crumb.pc`).click();
    await idle(page);
    expect(await page.textContent('.cmd-prompt')).toBe('This PC>');
    expect(await field().isDisabled()).toBe(true);
  });
});

describe('the sidebar following the page', () => {
  it('moves the sidebar highlight with the active tab', async () => {
    const home = rig.fx.home;
    await restart(page, at([home, rig.tree]));
    await idle(page);
    const highlighted = () => page.$$eval('.sidebar .side-item.on', (els) => els.map((e) => (e as HTMLElement).dataset.path));
    await runCommand(page, 'tab.next', { pane: 0 });
    await idle(page);
    expect(await highlighted()).not.toContain(home);
    await runCommand(page, 'tab.previous', { pane: 0 });
    await idle(page);
    expect(await highlighted()).toContain(home);
    await runCommand(page, 'folder.openInNewTab', { pane: 0, target: rig.tree });
    expect(await highlighted()).not.toContain(home);
  });

  it('asks for the drives again when the window regains focus and outside known drives', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    // The first answer knows one drive, at the tree; the next one knows "/".
    let asked = 0;
    await page.route('**/call/drives', (route) => {
      asked += 1;
      const ok = [asked === 1 ? { path: rig.tree, label: 'Tree drive', kind: 'fixed', total: 1000, free: 50 } : { path: '/', label: 'Root', kind: 'fixed', total: 1000, free: 50 }];
      return answerWith(route, { ok });
    });
    try {
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await expect.poll(() => page.locator('.side-item', { hasText: 'Tree drive' }).count()).toBe(1);
      await idle(page);
      expect(asked).toBe(1);
      // A folder on no known drive: the page asks again, and takes the answer in.
      await openFolder(page, rig.fx.root);
      await expect.poll(() => asked).toBe(2);
      await expect.poll(() => page.locator('.side-item', { hasText: 'Root' }).count()).toBe(1);
    } finally {
      await page.unroute('**/call/drives');
    }
  });
});
