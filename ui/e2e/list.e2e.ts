// The file list in Chromium against `tessel serve`: order, views, empty
// states, hidden files, the virtual list and in-place rename.
import { mkdirSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, rowNames, runCommand, shown, usePageRig, type PageRig } from './page_harness';
import { PNG } from './support';
import { makeFlatFolder } from './data_maker.mjs';

let rig: PageRig;
let page: Page;
let many: string;
let pics: string; // 200 pictures
let odd: string; // names with edge spaces, a long one, links

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  many = makeFlatFolder(join(rig.fx.root, 'many'), { files: 2000, name: (i) => `item ${i}.txt` });
  pics = makeFlatFolder(join(rig.fx.root, 'pics'), { files: 200, name: (i) => `pic ${String(i).padStart(3, '0')}.png`, content: PNG });
  odd = join(rig.fx.root, 'odd');
  mkdirSync(odd);
  writeFileSync(join(odd, '  lead.txt'), 'x');
  writeFileSync(join(odd, `${'a very long name that does not fit its column '.repeat(3)}.txt`), 'x');
  writeFileSync(join(odd, 'target.txt'), 'x');
  symlinkSync(join(odd, 'target.txt'), join(odd, 'link.txt'));
  symlinkSync(join(odd, 'gone.txt'), join(odd, 'broken.txt'));
});

const pane0 = '.pane[data-pane="0"]';
const head = (label: string) => page.locator(`${pane0} .colhead button`, { hasText: label });

describe('order', () => {
  it('keeps folders first, reads digits as numbers and flips on the same column', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    expect(await rowNames(page)).toEqual(['empty', 'Sub Folder', 'zeta', 'dot.png', 'File1.TXT', 'file2.txt', 'file10.txt']);
    expect(await head('Name').textContent()).toBe('Name▲');
    await head('Name').click();
    expect(await rowNames(page)).toEqual(['zeta', 'Sub Folder', 'empty', 'file10.txt', 'file2.txt', 'File1.TXT', 'dot.png']);
    expect(await head('Name').textContent()).toBe('Name▼');
    // Size starts descending; folders without a size stay first, by name.
    await head('Size').click();
    expect(await rowNames(page)).toEqual(['zeta', 'Sub Folder', 'empty', 'file2.txt', 'File1.TXT', 'dot.png', 'file10.txt']);
    await head('Type').click();
    expect((await rowNames(page)).slice(3)).toEqual(['dot.png', 'File1.TXT', 'file2.txt', 'file10.txt']);
    expect(await page.textContent(`${pane0} .info`)).toBe('7 items');
  });

  it('draws sizes, types and dates in the details columns', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    const cells = await page.$$eval(`${pane0} .row`, (rows) =>
      Object.fromEntries(rows.map((r) => [r.querySelector('.nm')!.textContent, [r.querySelector('.c-type')!.textContent, r.querySelector('.c-size')!.textContent, r.querySelector('.c-date')!.textContent]])),
    );
    expect(cells['file2.txt'].slice(0, 2)).toEqual(['TXT text', '2.0 KB']);
    expect(cells['dot.png'].slice(0, 2)).toEqual(['PNG image', '70 B']);
    expect(cells['zeta'].slice(0, 2)).toEqual(['Folder', '']);
    expect(cells['zeta'][2]).toMatch(/\d{4}/);
  });
});

describe('views and states', () => {
  it('shows tiles with a thumbnail in grid view and remembers the view', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await runCommand(page, 'view.grid');
    expect(await page.isHidden(`${pane0} .colhead`)).toBe(true);
    const img = page.locator(`${pane0} .row.tile img`);
    await expect.poll(() => img.count()).toBe(1);
    await expect.poll(() => img.evaluate((i: HTMLImageElement) => i.complete && i.naturalWidth)).toBe(1);
    expect(await page.locator(`${pane0} .row.tile`).first().getAttribute('title')).toBe('empty\nFolder');
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('tesselpc.settings.v1')!).view)).toBe('grid');
    // A grid narrower than one tile still shows one per line.
    await page.setViewportSize({ width: 170, height: 800 });
    await page.waitForTimeout(100);
    const lefts = await page.$$eval(`${pane0} .row.tile`, (t) => t.map((e) => (e as HTMLElement).style.left));
    expect(new Set(lefts).size).toBe(1);
    await page.setViewportSize({ width: 1300, height: 800 });
  });

  it('shows the empty-folder panel', async () => {
    await restart(page, at([join(rig.tree, 'empty')]));
    await idle(page);
    expect(await page.locator(`${pane0} .empty p`).allTextContents()).toEqual([
      'This folder is empty.',
      'Drag files here, or press F7 for a new folder.',
    ]);
    expect(await page.textContent(`${pane0} .info`)).toBe('0 items');
  });

  it('shows hidden files dimmed once they are switched on', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    expect(await rowNames(page)).not.toContain('.hidden');
    await runCommand(page, 'view.hidden');
    await idle(page);
    expect(await page.textContent('.notices')).toContain('Showing hidden and system files');
    const cls = await page.locator(`${pane0} .row`, { hasText: '.hidden' }).getAttribute('class');
    expect(cls).toContain('dim');
  });

  it('draws drive rows with usage bars on "This PC"', async () => {
    await restart(page, { seenWelcome: true, panes: [{ tabs: [{ kind: 'pc' }], active: 0 }] }, '?demo');
    await idle(page);
    expect(await rowNames(page)).toEqual(['Local Disk (/)', 'USB drive (/media)']);
    const widths = await page.$$eval(`${pane0} .bar > span`, (b) => b.map((e) => (e as HTMLElement).style.width));
    expect(widths).toEqual(['61%', '6%']);
    expect(await page.isHidden(`${pane0} .colhead`)).toBe(true);
  });
});

describe('the virtual list', () => {
  it('draws only the visible window and scrolls over the whole folder', async () => {
    await restart(page, at([many]));
    await idle(page);
    expect(await page.textContent(`${pane0} .info`)).toBe('2,000 items');
    const count = () => page.locator(`${pane0} .row`).count();
    expect(await count()).toBeLessThan(40);
    const spacer = await page.$eval(`${pane0} .spacer`, (s) => (s as HTMLElement).style.height);
    expect(spacer).toBe(`${2000 * 34 + 8}px`);
    await page.$eval(`${pane0} .list`, (l) => (l.scrollTop = l.scrollHeight));
    await expect.poll(async () => (await rowNames(page)).at(-1)).toBe('item 1999.txt');
    expect(await count()).toBeLessThan(40);
  });

  it('refills the same row elements on scroll, in list order, one line apart', async () => {
    await restart(page, at([many]));
    await idle(page);
    // Marks the drawn elements, scrolls, and reads what each element shows now.
    const drawn = () =>
      page.$$eval(`${pane0} .row`, (rows) =>
        rows.map((r) => ({ i: Number((r as HTMLElement).dataset.i), top: (r as HTMLElement).style.top, name: r.querySelector('.nm')!.textContent, old: (r as any).__mark === true })),
      );
    // The window at the top is four lines shorter than further down: every
    // element drawn there stays, and only the extra ones are new.
    const first = await page.$$eval(`${pane0} .row`, (rows) => rows.map((r) => ((r as any).__mark = true)).length);
    for (const to of [34 * 700, 34 * 1990, 0]) {
      const top = await page.$eval(`${pane0} .list`, (l, y) => ((l.scrollTop = y), l.scrollTop), to);
      await expect.poll(async () => (await drawn())[0].i).toBe(Math.max(0, Math.floor(top / 34) - 4));
      const rows = await drawn();
      expect(rows.filter((r) => r.old).length).toBe(first);
      expect(rows.map((r) => r.i)).toEqual(rows.map((_, k) => rows[0].i + k));
      expect(rows.map((r) => r.top)).toEqual(rows.map((r) => `${r.i * 34}px`));
      // Natural order: row i is "item i.txt".
      expect(rows.slice(0, 3).map((r) => r.name)).toEqual([0, 1, 2].map((k) => `item ${rows[0].i + k}.txt`));
    }
  });

  it('keeps the pressed element through a click and a double click, and switches views cleanly', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    const zeta = page.locator(`${pane0} .row`, { has: page.locator('.nm', { hasText: /^zeta$/ }) });
    await zeta.evaluate((r) => ((r as any).__mark = true));
    await zeta.click();
    expect(await zeta.evaluate((r) => [(r as any).__mark === true, r.classList.contains('sel')])).toEqual([true, true]);
    // The views share no row elements: tiles and rows never mix.
    await runCommand(page, 'view.grid');
    expect(await page.locator(`${pane0} .row:not(.tile)`).count()).toBe(0);
    await runCommand(page, 'view.details');
    expect(await page.locator(`${pane0} .row.tile, ${pane0} .row .pic`).count()).toBe(0);
    expect(await rowNames(page)).toEqual(['empty', 'Sub Folder', 'zeta', 'dot.png', 'File1.TXT', 'file2.txt', 'file10.txt']);
    await page.locator(`${pane0} .row`, { has: page.locator('.nm', { hasText: /^zeta$/ }) }).dblclick();
    await idle(page);
    expect(await shown(page)).toBe(join(rig.tree, 'zeta'));
  });
});

describe('in-place rename', () => {
  it('does nothing for an unchanged name and shows the backend\'s refusal', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await page.locator(`${pane0} .row`, { hasText: 'file10.txt' }).click();
    await page.keyboard.press('F2');
    const field = page.getByRole('textbox', { name: 'New name' });
    expect(await field.evaluate((f: HTMLInputElement) => [f.selectionStart, f.selectionEnd])).toEqual([0, 6]);
    await field.press('Enter');
    expect(await page.locator('.notice').count()).toBe(0);
    // Escape puts the name back where the field was.
    await page.keyboard.press('F2');
    await field.fill('other.txt');
    await field.press('Escape');
    expect(await field.count()).toBe(0);
    expect(await page.locator(`${pane0} .row.focus .nm`).textContent()).toBe('file10.txt');
    await page.keyboard.press('F2');
    await field.fill('renamed.txt');
    await field.press('Enter');
    await expect.poll(() => rowNames(page)).toContain('renamed.txt');
    // A name that another item has: the backend refuses, the notice shows its
    // message unchanged, and nothing is renamed.
    await page.locator(`${pane0} .row`, { hasText: 'renamed.txt' }).click();
    await page.keyboard.press('F2');
    await field.fill('file2.txt');
    await field.press('Enter');
    await expect.poll(() => page.textContent('.notice.error')).toContain('file2.txt already exists.');
    expect(await rowNames(page)).toContain('renamed.txt');
  });
});

describe('thumbnails', () => {
  it('are served with validators and answered 304 until the file changes', async () => {
    const file = join(pics, 'pic 000.png');
    const url = await page.evaluate((p) => (window as any).tessel.assetUrl(p), file);
    const first = await page.evaluate(async (u) => {
      const r = await fetch(u, { cache: 'no-store' });
      return { status: r.status, cc: r.headers.get('cache-control'), etag: r.headers.get('etag'), lm: r.headers.get('last-modified') };
    }, url);
    expect(first.status).toBe(200);
    expect(first.cc).toBe('no-cache');
    expect(first.etag).toMatch(/^".+"$/);
    expect(first.lm).toMatch(/ GMT$/);
    const again = (headers: Record<string, string>) =>
      page.evaluate(([u, h]) => fetch(u, { cache: 'no-store', headers: h }).then((r) => r.status), [url, headers] as const);
    expect(await again({ 'If-None-Match': first.etag! })).toBe(304);
    expect(await again({ 'If-Modified-Since': first.lm! })).toBe(304);
    // Changed: a full answer, never the kept picture.
    utimesSync(file, new Date(), new Date(Date.now() + 5000));
    expect(await again({ 'If-None-Match': first.etag! })).toBe(200);
    expect(await again({ 'If-Modified-Since': first.lm! })).toBe(200);
  });

  it('show the type icon until decoded and keep the picture when scrolled back', async () => {
    // The second pane (hidden) shows another folder: it would share the pictures.
    await restart(page, { ...at([pics], { view: 'grid' }), panes: [{ tabs: [{ kind: 'dir', path: pics }], active: 0 }, { tabs: [{ kind: 'dir', path: rig.tree }], active: 0 }] });
    await idle(page);
    // Every tile has a picture: an icon or the decoded thumbnail, never blank.
    const blank = await page.$$eval(`${pane0} .row.tile .pic`, (all) =>
      all.filter((p) => p.querySelector('.big-icon') === null && !p.querySelector('img')?.complete).length,
    );
    expect(blank).toBe(0);
    const imgs = page.locator(`${pane0} .row.tile img`);
    await expect.poll(() => imgs.count()).toBeGreaterThan(10);
    await expect.poll(() => page.locator(`${pane0} .row.tile .big-icon`).count()).toBe(0);
    await imgs.evaluateAll((all) => {
      (window as any).seenSrc = new Set(all.map((i) => (i as HTMLImageElement).src));
      all.forEach((i) => ((i as any).seen = true));
    });
    const list = page.locator(`${pane0} .list`);
    await list.evaluate((l) => (l.scrollTop = l.scrollHeight));
    await expect.poll(() => page.locator(`${pane0} .row .nm`, { hasText: 'pic 199.png' }).count()).toBe(1);
    await list.evaluate((l) => (l.scrollTop = 0));
    await expect.poll(() => page.locator(`${pane0} .row .nm`, { hasText: 'pic 000.png' }).count()).toBe(1);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    // The tiles back in view show the pictures already decoded, not new reads.
    const fresh = await imgs.evaluateAll(
      (all) => all.filter((i) => (window as any).seenSrc.has((i as HTMLImageElement).src) && !(i as any).seen).length,
    );
    expect(fresh).toBe(0);
    expect(await imgs.count()).toBeGreaterThan(10);
  });
});

describe('loads', () => {
  it('keeps the rows of the folder left inert until the new ones arrive', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    // A press on a row of the folder left, in the same moment the next
    // folder is asked for.
    const result = await page.evaluate((target) => {
      (window as any).tessel.commands.run('folder.open', { pane: 0, target });
      const list = document.querySelector('.pane[data-pane="0"] .list')!;
      const row = list.querySelector('.row[data-i="4"]') as HTMLElement;
      const r = row.getBoundingClientRect();
      row.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, clientX: r.left + 5, clientY: r.top + 5 }));
      return { stale: list.classList.contains('stale'), selected: list.querySelectorAll('.row[aria-selected="true"]').length };
    }, many);
    expect(result).toEqual({ stale: true, selected: 0 });
    await idle(page);
    expect(await page.locator(`${pane0} .list.stale`).count()).toBe(0);
  });
});

describe('names', () => {
  it('shows edge spaces, badges links and gives a cut name its tooltip', async () => {
    await restart(page, at([odd]));
    await idle(page);
    const lead = page.locator(`${pane0} .row .nm`, { hasText: 'lead.txt' });
    expect(await lead.textContent()).toBe('\u2423\u2423lead.txt');
    const link = page.locator(`${pane0} .row`, { has: page.locator('.nm', { hasText: /^link\.txt$/ }) });
    expect(await link.locator('.link-badge').count()).toBe(1);
    const target = page.locator(`${pane0} .row`, { has: page.locator('.nm', { hasText: /^target\.txt$/ }) });
    expect(await target.locator('.link-badge').count()).toBe(0);
    const broken = page.locator(`${pane0} .row`, { has: page.locator('.nm', { hasText: /^broken\.txt$/ }) });
    expect(await broken.locator('.link-badge').count()).toBe(1);
    expect(await broken.locator('.c-type').textContent()).toBe('Broken link');
    expect(await broken.getAttribute('class')).toContain('broken');
    expect(await link.locator('.c-type').textContent()).toBe('TXT text');
    const long = page.locator(`${pane0} .row .nm`, { hasText: 'a very long name' });
    await long.hover();
    expect(await long.getAttribute('title')).toMatch(/^a very long name.*\.txt$/);
    await target.locator('.nm').hover();
    expect(await target.locator('.nm').getAttribute('title') ?? '').toBe('');
  });
});
