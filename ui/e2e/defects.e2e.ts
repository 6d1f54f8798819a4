// Defects found trying the page as a new user: context menus, thumbnails and
// their caching, the tab strip, filters and the status bar, the sidebar's
// highlight, scrolling, loads, typed paths, drives, columns and names.
import { mkdirSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { act, at, idle, restart, usePageRig, type PageRig } from './page_harness';
import { PNG } from './support';

let rig: PageRig;
let page: Page;
let many: string;
let pics: string;
let odd: string;

const pane0 = '.pane[data-pane="0"]';

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  many = join(rig.fx.root, 'many');
  mkdirSync(many);
  for (let i = 0; i < 3000; i++) writeFileSync(join(many, `item ${String(i).padStart(4, '0')}.txt`), '');
  pics = join(rig.fx.root, 'pics');
  mkdirSync(pics);
  for (let i = 0; i < 200; i++) writeFileSync(join(pics, `pic ${String(i).padStart(3, '0')}.png`), PNG);
  odd = join(rig.fx.root, 'odd');
  mkdirSync(odd);
  writeFileSync(join(odd, '  lead.txt'), 'x');
  writeFileSync(join(odd, `${'a very long name that does not fit its column '.repeat(3)}.txt`), 'x');
  writeFileSync(join(odd, 'target.txt'), 'x');
  symlinkSync(join(odd, 'target.txt'), join(odd, 'link.txt'));
  symlinkSync(join(odd, 'gone.txt'), join(odd, 'broken.txt'));
});

describe("the engine's context menu", () => {
  it('is refused on rows, empty list space, the sidebar and the bars', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    const prevented = await page.evaluate(() =>
      ['.pane[data-pane="0"] .row', '.pane[data-pane="0"] .list', '.sidebar', '.statusbar', '.topbar', '.pathbar'].map((sel) => {
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
        document.querySelector(sel)!.dispatchEvent(e);
        return [sel, e.defaultPrevented];
      }),
    );
    for (const [sel, was] of prevented) expect(was, String(sel)).toBe(true);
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
    await page.waitForTimeout(300);
    await list.evaluate((l) => (l.scrollTop = 0));
    await page.waitForTimeout(300);
    // The tiles back in view show the pictures already decoded, not new reads.
    const fresh = await imgs.evaluateAll(
      (all) => all.filter((i) => (window as any).seenSrc.has((i as HTMLImageElement).src) && !(i as any).seen).length,
    );
    expect(fresh).toBe(0);
    expect(await imgs.count()).toBeGreaterThan(10);
  });
});

describe('the tab strip', () => {
  it('makes a second new tab on a second click on "+"', async () => {
    await restart(page, at([rig.tree], { advanced: true }));
    await idle(page);
    const plus = page.locator(`${pane0} .tab-new`);
    const box1 = await plus.boundingBox();
    await page.mouse.click(box1!.x + box1!.width / 2, box1!.y + box1!.height / 2);
    await idle(page);
    await page.mouse.click(box1!.x + box1!.width / 2, box1!.y + box1!.height / 2);
    await idle(page);
    expect(await page.locator(`${pane0} .tab`).count()).toBe(3);
  });

  it('shows the active tab after a restart and scrolls with the wheel', async () => {
    const paths = Array.from({ length: 30 }, () => rig.tree);
    await restart(page, { ...at(paths, { advanced: true }), panes: [{ tabs: paths.map((path) => ({ kind: 'dir', path })), active: 29 }] });
    await idle(page);
    const inView = () =>
      page.evaluate(() => {
        const strip = document.querySelector('.pane[data-pane="0"] .tab-scroll')!.getBoundingClientRect();
        const on = document.querySelector('.pane[data-pane="0"] .tab.on')!.getBoundingClientRect();
        const plus = document.querySelector('.pane[data-pane="0"] .tab-new')!.getBoundingClientRect();
        return on.left >= strip.left - 1 && on.right <= strip.right + 1 && plus.right <= window.innerWidth;
      });
    expect(await inView()).toBe(true);
    const scroller = page.locator(`${pane0} .tab-scroll`);
    const before = await scroller.evaluate((s) => s.scrollLeft);
    expect(before).toBeGreaterThan(0);
    await scroller.hover();
    await page.mouse.wheel(0, -300);
    await expect.poll(() => scroller.evaluate((s) => s.scrollLeft)).toBeLessThan(before);
  });
});

describe('filters, highlight, scrolling and loads', () => {
  it('"Clear filter" clears the status bar\'s filter too', async () => {
    await restart(page, at([join(rig.tree, 'Sub Folder')], { advanced: true }));
    await idle(page);
    await page.evaluate(() => {
      const t = (window as any).tessel;
      const tab = t.actions.activeTab(t.page.panes[0]);
      tab.filter = '*.nothing';
      t.actions.applyQuickFilter(t.page.panes[0], '');
    });
    await expect.poll(() => page.textContent('.statusbar')).toContain('Filter: *.nothing');
    await page.click(`${pane0} .empty button`);
    await expect.poll(() => page.textContent('.statusbar')).not.toContain('Filter:');
    expect(await page.textContent('.statusbar')).toContain('1 item');
  });

  it('moves the sidebar highlight with the active tab', async () => {
    const home = rig.fx.home;
    await restart(page, at([home, rig.tree]));
    await idle(page);
    const highlighted = () => page.$$eval('.sidebar .side-item.on', (els) => els.map((e) => (e as HTMLElement).dataset.path));
    await act(page, 'switchTab', '$pane0', 1);
    await idle(page);
    expect(await highlighted()).not.toContain(home);
    await act(page, 'switchTab', '$pane0', 0);
    await idle(page);
    expect(await highlighted()).toContain(home);
    await act(page, 'openTab', '$pane0', { kind: 'dir', path: rig.tree });
    expect(await highlighted()).not.toContain(home);
  });

  it('shows the first match when the quick filter changes', async () => {
    await restart(page, at([many], { advanced: true }));
    await idle(page);
    const list = page.locator(`${pane0} .list`);
    await list.evaluate((l) => (l.scrollTop = l.scrollHeight));
    await page.waitForTimeout(100);
    await act(page, 'applyQuickFilter', '$pane0', 'item 1');
    await page.waitForTimeout(100);
    expect(await list.evaluate((l) => l.scrollTop)).toBe(0);
    expect(await page.locator(`${pane0} .row[data-i="0"] .nm`).textContent()).toBe('item 1000.txt');
  });

  it('keeps the rows of the folder left inert until the new ones arrive', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    const result = await page.evaluate((target) => {
      const t = (window as any).tessel;
      void t.actions.openDir(target, t.page.panes[0]);
      const list = document.querySelector('.pane[data-pane="0"] .list')!;
      const row = list.querySelector('.row[data-i="4"]') as HTMLElement;
      const r = row.getBoundingClientRect();
      row.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, clientX: r.left + 5, clientY: r.top + 5 }));
      return { stale: list.classList.contains('stale'), selected: t.page.panes[0].tabs[0].sel.size };
    }, many);
    expect(result).toEqual({ stale: true, selected: 0 });
    await idle(page);
    expect(await page.locator(`${pane0} .list.stale`).count()).toBe(0);
  });

  it('expands "~" and "~/…" in a typed path', async () => {
    mkdirSync(join(rig.fx.home, 'Pictures'), { recursive: true });
    for (const [typed, want] of [
      ['~', rig.fx.home],
      ['~/Pictures', join(rig.fx.home, 'Pictures')],
    ]) {
      await restart(page, at([rig.tree]));
      await idle(page);
      const bar = (await page.locator(`${pane0} .crumbs`).boundingBox())!;
      await page.click(`${pane0} .crumbs`, { position: { x: bar.width - 4, y: bar.height / 2 } });
      await page.fill(`${pane0} .path-field`, typed);
      await page.press(`${pane0} .path-field`, 'Enter');
      await expect.poll(() => page.evaluate(() => (window as any).tessel.page.panes[0].tabs[0].loc.path)).toBe(want);
    }
  });

  it('asks for the drives again when the window regains focus and outside known drives', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    let asked = 0;
    const count = (r: { url(): string }) => {
      if (r.url().endsWith('/call/drives')) asked += 1;
    };
    page.on('request', count);
    const answered = page.waitForResponse((r) => r.url().endsWith('/call/drives'));
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await answered;
    expect(asked).toBe(1);
    // The page takes the answer in after the response arrives.
    await idle(page);
    await new Promise((r) => setTimeout(r, 200));
    await page.evaluate(() => ((window as any).tessel.page.drives = []));
    await act(page, 'openDir', many);
    await expect.poll(() => asked).toBe(2);
    await expect.poll(() => page.evaluate(() => (window as any).tessel.page.drives.length)).toBeGreaterThan(0);
    page.off('request', count);
  });
});

describe('layout', () => {
  const cellEdges = () =>
    page.evaluate(() => {
      const head = (c: string) => {
        const b = document.querySelector(`.pane[data-pane="0"] .colhead .${c}`)!;
        const range = document.createRange();
        range.selectNodeContents(b.firstChild!);
        return range.getBoundingClientRect();
      };
      const cell = (c: string) => {
        const n = document.querySelector(`.pane[data-pane="0"] .row[data-i="4"] .${c}`)!;
        const range = document.createRange();
        range.selectNodeContents(n);
        return range.getBoundingClientRect();
      };
      return {
        date: [head('c-date').left, cell('c-date').left],
        type: [head('c-type').left, cell('c-type').left],
        size: [head('c-size').right, cell('c-size').right],
      };
    });

  it('lines column heads up with their columns, with and without a scroll bar', async () => {
    for (const folder of [rig.tree, many]) {
      await restart(page, at([folder]));
      await idle(page);
      await page.waitForTimeout(100);
      const e = await cellEdges();
      // Size's head carries its sort arrow in the name column only.
      for (const [k, [h, c]] of Object.entries(e)) expect(Math.abs(h - c), `${k} in ${folder}`).toBeLessThanOrEqual(1.5);
    }
  });

  it('keeps the size and date columns readable in dual mode at 1024 px and at zoom 1.6', async () => {
    for (const [width, zoom] of [
      [1024, 1],
      [1100, 1],
      [1366, 1.6],
      [1024, 1.6],
      [1600, 1.6],
    ] as const) {
      await page.setViewportSize({ width, height: 700 });
      writeFileSync(join(rig.tree, 'big.bin'), Buffer.alloc(4_900_000));
      // The preview region is left out: beside two panes at 1024 px and zoom
      // 1.6 it leaves the panes no room at all.
      await restart(page, at([rig.tree], { dual: true, advanced: true, zoom, preview: false }));
      await idle(page);
      await page.waitForTimeout(100);
      // Every shown cell lies whole inside its row and shows its whole text.
      const cut = await page.$$eval(`.pane .row:not(.drive), .pane .colhead`, (rows) =>
        rows.flatMap((r) => {
          const box = r.getBoundingClientRect();
          return [...r.querySelectorAll<HTMLElement>('.c-name, .c-size, .c-date, .c-type')]
            .filter((c) => c.offsetParent !== null)
            .filter((c) => {
              const b = c.getBoundingClientRect();
              const clipped = !c.classList.contains('c-name') && c.scrollWidth > c.clientWidth;
              return b.right > box.right + 0.5 || b.left < box.left - 0.5 || clipped;
            })
            .map((c) => `${c.className}: ${c.textContent}`);
        }),
      );
      const sizes = await page.$$eval(`${pane0} .row .c-size`, (cells) => cells.filter((c) => c.offsetParent !== null).length);
      expect(sizes, `${width} px, zoom ${zoom}`).toBeGreaterThan(0);
      expect(cut, `${width} px, zoom ${zoom}`).toEqual([]);
    }
    await page.setViewportSize({ width: 1300, height: 800 });
  });

  it('scales icons, the quick filter and the command bar with the zoom, labels never cut', async () => {
    for (const width of [1600, 1366, 1024]) {
      await page.setViewportSize({ width, height: 768 });
      await restart(page, at([rig.tree], { zoom: 1.6, advanced: true }));
      await idle(page);
      await page.waitForTimeout(100);
      const look = await page.evaluate(() => ({
        icon: document.querySelector('.cmd-ico svg')!.getBoundingClientRect().width,
        cut: [...document.querySelectorAll<HTMLElement>('.cmd-label, .side-label')]
          .filter((l) => l.offsetParent !== null && l.closest('.side-item') === null && l.scrollWidth > l.clientWidth)
          .map((l) => l.textContent),
        quick: (() => {
          const q = document.querySelector<HTMLInputElement>('.pane[data-pane="0"] .quick')!;
          const probe = document.createElement('span');
          probe.style.font = getComputedStyle(q).font;
          probe.textContent = q.placeholder;
          document.body.append(probe);
          const need = probe.getBoundingClientRect().width;
          probe.remove();
          return q.clientWidth - need;
        })(),
      }));
      expect(look.icon, `${width}`).toBeCloseTo(16 * 1.6, 0);
      expect(look.cut, `${width}`).toEqual([]);
      expect(look.quick, `${width}`).toBeGreaterThan(0);
    }
    await page.setViewportSize({ width: 1300, height: 800 });
  });

  it('keeps side-by-side lists in line whatever their tab strips hold', async () => {
    await restart(page, {
      ...at([rig.tree], { dual: true, advanced: true }),
      panes: [{ tabs: [{ kind: 'dir', path: rig.tree }, { kind: 'dir', path: many }], active: 0 }, { tabs: [{ kind: 'dir', path: rig.tree }], active: 0 }],
    });
    await idle(page);
    const tops = await page.$$eval('.pane .list', (lists) => lists.map((l) => l.getBoundingClientRect().top));
    expect(tops[0]).toBe(tops[1]);
  });

  it('shows thumbnails above the name at one height, one- or two-line names alike', async () => {
    const mixed = join(rig.fx.root, 'mixed');
    mkdirSync(mixed);
    writeFileSync(join(mixed, 'a.txt'), 'x');
    writeFileSync(join(mixed, 'a rather long file name that wraps onto two lines.txt'), 'x');
    await restart(page, at([mixed], { view: 'grid' }));
    await idle(page);
    const tops = await page.$$eval(`${pane0} .row.tile .big-icon`, (icons) => icons.map((i) => i.getBoundingClientRect().top));
    expect(tops.length).toBe(2);
    expect(tops[0]).toBe(tops[1]);
  });

  it('scrolls the breadcrumbs to their end after a resize', async () => {
    const deep = join(rig.fx.root, 'a long folder name', 'another long folder name', 'and a third long folder name', 'last');
    mkdirSync(deep, { recursive: true });
    await restart(page, at([deep]));
    await idle(page);
    await page.setViewportSize({ width: 820, height: 700 });
    const crumbs = page.locator(`${pane0} .crumbs`);
    await expect.poll(() => crumbs.evaluate((c) => c.scrollWidth - c.clientWidth - c.scrollLeft)).toBeLessThanOrEqual(1);
    expect(await crumbs.evaluate((c) => c.scrollWidth > c.clientWidth)).toBe(true);
    await page.setViewportSize({ width: 1300, height: 800 });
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
