// Searching from the top box against `tessel serve`: where a search starts
// and where it doesn't, results that beat their id, content searches,
// cancelling a search that nobody waits for, and the keys of the box.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, openFolder, restart, rowNames, rowOf, runCommand, shown, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;
let many: string; // 450 files "hit NNN.txt" in two folders
let words: string; // a letter and a binary

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  many = join(rig.fx.root, 'many');
  mkdirSync(join(many, 'a'), { recursive: true });
  mkdirSync(join(many, 'b'));
  for (let i = 0; i < 450; i++) writeFileSync(join(many, i % 2 ? 'a' : 'b', `hit ${i}.txt`), '');
  words = join(rig.fx.root, 'words');
  mkdirSync(words);
  writeFileSync(join(words, 'letter.txt'), 'Dear Ann,\nthe INVOICE for March is attached.\n');
  writeFileSync(join(words, 'other.txt'), 'nothing to see here');
  writeFileSync(join(words, 'blob.bin'), Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 37) % 256)));
});

const box = () => page.getByRole('searchbox', { name: 'Search' });
const pane0 = '.pane[data-pane="0"]';

async function searchFor(text: string, inside = false): Promise<void> {
  const check = page.locator('.inside input');
  if ((await check.isChecked()) !== inside) await check.click();
  await box().fill(text);
  await box().press('Enter');
}

// The crumb of a search tab names its text, and ends in " …" while it runs.
const searchCrumb = () => page.locator(`${pane0} .crumb.search`).textContent();
const searching = async () => (await searchCrumb())?.endsWith(' …') ?? false;

/** Waits until pane 0 shows a finished search. */
async function finished(): Promise<void> {
  await page.waitForFunction((pane) => {
    const bar = document.querySelector(`${pane} .pathbar`);
    const crumb = bar?.querySelector('.crumb.search');
    return bar?.getAttribute('data-kind') === 'search' && crumb && !crumb.textContent!.endsWith(' …');
  }, pane0);
}

/** The folder a search of pane 0 looks in. */
const searchRoot = () => page.locator(`${pane0} .pathbar`).getAttribute('data-path');

describe('the search box', () => {
  it('names Enter in its placeholder and offers "Inside files"', async () => {
    await restart(page, at([rig.tree]));
    expect(await box().getAttribute('placeholder')).toBe('Filter this folder · Enter searches all subfolders');
    expect(await page.locator('.inside input').isDisabled()).toBe(false);
    expect(await page.locator('.inside').getAttribute('title')).toBe('Look for the text inside files instead of in names');
  });

  it('does nothing for blanks, on This PC or inside an archive', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await searchFor('   ');
    expect(await shown(page)).toBe(rig.tree);
    await restart(page, { seenWelcome: true, panes: [{ tabs: [{ kind: 'pc' }], active: 0 }] });
    await idle(page);
    await searchFor('file');
    expect(await shown(page)).toBe('pc');
    const zip = join(rig.fx.root, 'pack.zip');
    execFileSync('bsdtar', ['-a', '-cf', zip, '-C', rig.tree, 'file2.txt']);
    await restart(page, at([rig.fx.root]));
    await idle(page);
    await rowOf(page, 'pack.zip').dblclick();
    await expect.poll(() => shown(page)).toBe('archive');
    await idle(page);
    await searchFor('file');
    expect(await shown(page)).toBe('archive');
  });

  it('shows results in a search tab: crumbs, title, parent folders, and Up to the folder', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await searchFor('*.txt');
    await finished();
    expect(await rowNames(page)).toEqual(['File1.TXT', 'file2.txt', 'file10.txt', 'inner.txt']);
    expect(await page.locator(`${pane0} .crumb.search`).textContent()).toBe('Search “*.txt”');
    expect(await page.locator(`${pane0} .row .sub`).allTextContents()).toContain(join(rig.tree, 'Sub Folder'));
    expect(await page.evaluate(() => document.activeElement?.classList.contains('list'))).toBe(true);
    // The box shows the text as typed; going Up returns to the folder searched.
    expect(await box().inputValue()).toBe('*.txt');
    await runCommand(page, 'nav.up', { pane: 0 });
    await idle(page);
    expect(await shown(page)).toBe(rig.tree);
  });

  it('searches the same folder again from a search tab', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await searchFor('inner*');
    await finished();
    expect(await rowNames(page)).toEqual(['inner.txt']);
    await searchFor('zeta');
    await finished();
    expect(await searchCrumb()).toBe('Search “zeta”');
    expect(await searchRoot()).toBe(rig.tree);
    expect(await rowNames(page)).toEqual(['zeta']);
    // Back leads to the first search, Back again to the folder.
    await page.keyboard.press('Alt+ArrowLeft');
    await finished();
    expect(await searchCrumb()).toBe('Search “inner*”');
    await page.keyboard.press('Alt+ArrowLeft');
    await idle(page);
    expect(await shown(page)).toBe(rig.tree);
  });

  it('says when nothing was found', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await searchFor('no-such-name-anywhere');
    await finished();
    expect(await page.locator(`${pane0} .empty p`).textContent()).toBe('Nothing found. Try fewer letters, or a wildcard like *.pdf');
    expect(await page.locator(`${pane0} .crumb.search`).textContent()).toBe('Search “no-such-name-anywhere”');
  });

  it('says why when the search cannot start, instead of searching for ever', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await page.route('**/call/search_start', (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'No search today.' }) }),
    );
    await searchFor('file');
    await expect.poll(() => page.locator(`${pane0} .empty p`).textContent()).toBe('No search today.');
    expect(await searching()).toBe(false);
    await page.unroute('**/call/search_start');
  });

  it('finds a word inside a text file, in any letter case, and not in a binary', async () => {
    await restart(page, at([words], { advanced: true }));
    await idle(page);
    await searchFor('invoice', true);
    await finished();
    expect(await rowNames(page)).toEqual(['letter.txt']);
    expect(await searchCrumb()).toBe('Search “invoice”');
    expect(await searchRoot()).toBe(words);
    expect(await page.locator(`${pane0} .tab.on`).textContent()).toContain('Search: invoice');
    await page.locator('.inside input').click(); // untick for the next tests
  });

  it('shows results that came before their id once the id is known, in arrival order', async () => {
    await restart(page, at([many]));
    await idle(page);
    // Every search event the page receives, in order.
    await page.evaluate(() => {
      const w = window as any;
      w.seen = [];
      w.tessel.onBackendEvent('search', (e: any) => w.seen.push(e));
    });
    // The id reaches the page only after the search has ended.
    let id = 0;
    await page.route('**/call/search_start', async (route) => {
      const answer = await route.fetch();
      const body = await answer.text();
      id = JSON.parse(body).ok as number;
      await page.waitForFunction((i) => (window as any).seen.some((e: any) => e.id === i && e.done), id);
      expect(await page.evaluate((i) => (window as any).tessel.pendingSearchEvents.get(i)?.length, id)).toBe(4);
      await route.fulfill({ response: answer, body });
    });
    await searchFor('hit*');
    await finished();
    await page.unroute('**/call/search_start');
    const arrived = await page.evaluate((i) => (window as any).seen.filter((e: any) => e.id === i).map((e: any) => e.entries.length), id);
    expect(arrived).toEqual([200, 200, 50, 0]);
    const order: string[] = await page.evaluate((i) => (window as any).seen.filter((e: any) => e.id === i).flatMap((e: any) => e.entries.map((x: any) => x.name)), id);
    expect(await page.textContent(`${pane0} .info`)).toBe('450 items');
    // Every row that arrived is listed once, in the list's name order: the
    // top and the end of the list.
    const sorted = [...new Set(order)].sort((x, y) => x.localeCompare(y, undefined, { numeric: true }));
    expect(sorted).toHaveLength(450);
    const top = await rowNames(page);
    expect(top).toEqual(sorted.slice(0, top.length));
    await page.$eval(`${pane0} .list`, (l) => (l.scrollTop = l.scrollHeight));
    await expect.poll(async () => (await rowNames(page)).at(-1)).toBe(sorted.at(-1));
    const end = await rowNames(page);
    expect(end).toEqual(sorted.slice(sorted.length - end.length));
    expect(await page.evaluate((i) => (window as any).tessel.pendingSearchEvents.has(i), id)).toBe(false);
  });

  it('cancels the backend search when its tab moves on or searches again', async () => {
    // A walk of /usr for a name nobody has takes far longer than a call.
    await restart(page, at([rig.tree]));
    await idle(page);
    const cancels: number[] = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/call/cancel_job')) cancels.push(JSON.parse(r.postData() ?? '{}').id);
    });
    const started: number[] = [];
    page.on('response', async (r) => {
      if (r.url().endsWith('/call/search_start')) started.push(JSON.parse(await r.text()).ok);
    });
    await openFolder(page, '/usr');
    await searchFor('no-such-name-zz*');
    await expect.poll(() => started.length).toBe(1);
    expect(await searching()).toBe(true);
    await searchFor('no-such-other-zz*');
    await expect.poll(() => started.length).toBe(2);
    expect(await searching()).toBe(true);
    expect(await searchRoot()).toBe('/usr');
    await runCommand(page, 'nav.up', { pane: 0 });
    await expect.poll(() => cancels).toEqual(started);
    // The cancelled searches end, and nothing of them is kept.
    await expect.poll(() => page.evaluate((ids) => ids.some((id) => (window as any).tessel.pendingSearchEvents.has(id)), started)).toBe(false);
  });

  it('Ctrl+F and Ctrl+E focus the box with its text selected; Escape returns to the list', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await box().fill('file');
    await box().press('Escape');
    await box().fill('abc');
    await page.locator(`${pane0} .list`).focus();
    for (const key of ['Control+f', 'Control+e']) {
      await page.locator(`${pane0} .list`).focus();
      await page.keyboard.press(key);
      const sel = await page.evaluate(() => {
        const b = document.activeElement as HTMLInputElement;
        return [b.getAttribute('aria-label'), b.selectionStart, b.selectionEnd];
      });
      expect(sel).toEqual(['Search', 0, 3]);
    }
    await page.keyboard.press('Escape');
    expect(await box().inputValue()).toBe('');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('list'))).toBe(true);
  });
});
