// The frame at the window sizes people use: the preview gives way before the
// panes get unreadable, the current folder's crumb stays whole, dates fit
// their column, fields line up, tiles fill their line, and names in any
// script draw with a real font.
import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, usePageRig, type PageRig } from './page_harness';
import { PNG } from './support';
import { makeFlatFolder } from './data_maker.mjs';

let rig: PageRig;
let page: Page;
let deep: string; // a folder whose own name is long
let pics: string;
let many: string; // more rows than the list shows

const pane0 = '.pane[data-pane="0"]';

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  deep = join(rig.fx.root, 'projects', 'Quarterly reports for the board 2026');
  mkdirSync(deep, { recursive: true });
  // Dates with the widest month and hour.
  const wide = new Date(2026, 8, 30, 12, 58);
  for (const name of ['a.txt', 'b.txt', '報告書 😀.txt']) {
    writeFileSync(join(deep, name), 'x'.repeat(1234567));
    utimesSync(join(deep, name), wide, wide);
  }
  pics = join(rig.fx.root, 'pics');
  mkdirSync(pics);
  for (let i = 0; i < 30; i++) writeFileSync(join(pics, `p${i}.png`), PNG);
  many = makeFlatFolder(join(rig.fx.root, 'many'), { files: 300, name: (i) => `item ${String(i).padStart(3, '0')}.txt` });
});

async function size(width: number, height: number): Promise<void> {
  await page.setViewportSize({ width, height });
}

describe('narrow windows', () => {
  it('hides the preview beside two panes before they get too narrow, keeping its switch', async () => {
    for (const [width, height, shown] of [
      [1024, 700, false],
      [1320, 820, true],
    ] as const) {
      await size(width, height);
      await restart(page, at([deep], { advanced: true, dual: true, preview: true }));
      await idle(page);
      const look = await page.evaluate(() => ({
        preview: getComputedStyle(document.querySelector('.preview')!).display !== 'none',
        panes: [...document.querySelectorAll<HTMLElement>('.pane')].map((p) => p.getBoundingClientRect().width),
        crumbs: document.querySelector('.pane[data-pane="0"] .crumbs')!.getBoundingClientRect().width,
      }));
      expect(look.preview, `${width} px`).toBe(shown);
      expect(Math.min(...look.panes), `${width} px`).toBeGreaterThanOrEqual(340);
      expect(look.crumbs, `${width} px`).toBeGreaterThanOrEqual(110);
      expect(await page.locator('.commandbar [title="Preview pane (Alt+P)"]').count()).toBe(1);
    }
  });

  it("keeps the current folder's crumb whole from its start", async () => {
    for (const [width, dual] of [
      [1320, true],
      [1024, true],
      [1320, false],
    ] as const) {
      await size(width, 820);
      await restart(page, at([deep], { advanced: true, dual, preview: true }));
      await idle(page);
      await page.waitForTimeout(100);
      const edges = await page.evaluate(() => {
        const bar = document.querySelector('.pane[data-pane="0"] .crumbs')!.getBoundingClientRect();
        const last = document.querySelector('.pane[data-pane="0"] .crumb.last') as HTMLElement;
        const box = last.getBoundingClientRect();
        return { start: box.left - bar.left, end: bar.right - box.right, title: last.title };
      });
      expect(edges.start, `${width} px, dual ${dual}`).toBeGreaterThanOrEqual(-0.5);
      expect(edges.end, `${width} px, dual ${dual}`).toBeGreaterThanOrEqual(-0.5);
      expect(edges.title).toBe('Quarterly reports for the board 2026');
    }
  });

  it('fits the whole date and time in the date column at the default size', async () => {
    await size(1320, 820);
    for (const dual of [false, true]) {
      await restart(page, at([deep], { advanced: true, dual, preview: true }));
      await idle(page);
      await page.waitForTimeout(100);
      // Whether a narrow pane shows the column at all is the columns' own
      // rule; a shown date is whole.
      const cells = await page.$$eval(`${pane0} .row .c-date`, (all) =>
        (all as HTMLElement[]).filter((c) => c.offsetParent !== null).map((c) => ({ text: c.textContent, cut: c.scrollWidth > c.clientWidth })),
      );
      if (!dual) expect(cells).toHaveLength(3);
      expect(cells.filter((c) => c.cut).map((c) => c.text), `dual ${dual}`).toEqual([]);
    }
  });
});

describe('fields, tiles and fonts', () => {
  it('draws "Letter case" as tall as the other fields, in their columns', async () => {
    await size(1320, 820);
    await restart(page, at([deep], { advanced: true }));
    await idle(page);
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+m');
    const dialog = page.locator('.dialog');
    await dialog.waitFor();
    const boxes = await dialog.evaluate((d) => {
      const r = (sel: string) => d.querySelector(sel)!.getBoundingClientRect();
      return {
        select: r('select[aria-label="Letter case"]'),
        find: r('input[aria-label="Find"]'),
        step: r('input[aria-label="Step"]'),
      };
    });
    expect(Math.abs(boxes.select.height - boxes.find.height)).toBeLessThanOrEqual(1);
    expect(Math.abs(boxes.select.left - boxes.find.left)).toBeLessThanOrEqual(1);
    expect(Math.abs(boxes.select.right - boxes.step.right)).toBeLessThanOrEqual(1);
    await page.keyboard.press('Escape');
  });

  it('fills the line with thumbnails, leaving no strip at the right', async () => {
    for (const width of [1320, 1100, 1500]) {
      await size(width, 820);
      await restart(page, at([pics], { view: 'grid', preview: false }));
      await idle(page);
      const gap = await page.evaluate(() => {
        const list = document.querySelector('.pane[data-pane="0"] .list') as HTMLElement;
        const right = Math.max(...[...list.querySelectorAll('.row.tile')].map((t) => t.getBoundingClientRect().right));
        return list.getBoundingClientRect().left + list.clientWidth - right;
      });
      // The last tile's own margin and what is left of dividing the line.
      expect(gap, `${width} px`).toBeLessThanOrEqual(24);
    }
  });

  it('draws Chinese, Japanese and Korean names and emoji with the Noto fonts', async () => {
    await size(1320, 820);
    await restart(page, at([deep]));
    await idle(page);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: `${pane0} .row[data-i="2"] .nm` });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    const names = fonts.map((f) => f.familyName);
    expect(names.some((n) => /^Noto Sans CJK/.test(n)), names.join(', ')).toBe(true);
    // In color, even where the text font has a plain drawing of it.
    expect(names, names.join(', ')).toContain('Noto Color Emoji');
  });
});

describe('columns, zoom and lines', () => {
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
