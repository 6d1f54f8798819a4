// Selection and filters in Chromium against `tessel serve`: pointer rules,
// selection keys, type-to-jump, the quick filter from both fields and the
// "Filter files" dialog with its presets.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, clockedPage, idle, openFolder, restart, rowNames, rowOf, runCommand, shown, stored, usePageRig, type PageRig } from './page_harness';
import { makeFlatFolder } from './data_maker.mjs';

let rig: PageRig;
let page: Page;
let short: string;
let jump: string;
let numbered: string; // 3000 files "item 0000.txt" …

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  short = join(rig.fx.root, 'short');
  mkdirSync(short);
  for (const n of ['a.txt', 'b.txt', 'c.txt']) writeFileSync(join(short, n), n);
  jump = join(rig.fx.root, 'jump');
  mkdirSync(jump);
  for (const n of ['apple.txt', 'red.txt', 'report.txt', 'rose.txt', 'zoo.txt']) writeFileSync(join(jump, n), n);
  numbered = makeFlatFolder(join(rig.fx.root, 'numbered'), { files: 3000, name: (i) => `item ${String(i).padStart(4, '0')}.txt` });
});

const pane0 = '.pane[data-pane="0"]';
const row = (name: string) => rowOf(page, name);

/**
 * The selection as the rows tell it (aria-selected, names in list order) and
 * the focused row. The anchor shows in where a Shift range starts. The
 * fixture's rows are all drawn.
 */
function state(): Promise<{ sel: string[]; focus: string }> {
  return page.evaluate((pane) => {
    const rows = [...document.querySelectorAll<HTMLElement>(`${pane} .row`)].sort((a, b) => Number(a.dataset.i) - Number(b.dataset.i));
    const name = (e: Element) => e.querySelector('.nm')?.textContent ?? '';
    return {
      sel: rows.filter((r) => r.getAttribute('aria-selected') === 'true').map(name),
      focus: rows.filter((r) => r.classList.contains('focus')).map(name)[0] ?? '',
    };
  }, pane0);
}

const drawnMarks = () =>
  page.$$eval(`${pane0} .row.sel .nm`, (els) => els.map((e) => e.textContent).sort());

async function openTree(extra: Record<string, unknown> = {}): Promise<void> {
  await restart(page, at([rig.tree], extra));
  await idle(page);
}

// tree rows: empty, Sub Folder, zeta, dot.png, File1.TXT, file2.txt, file10.txt
describe('pointer', () => {
  it('selects by click, Ctrl-click and Shift-click ranges from the anchor', async () => {
    await openTree();
    // Before any click the anchor is the first row.
    await row('dot.png').click({ modifiers: ['Shift'] });
    expect((await state()).sel).toEqual(['empty', 'Sub Folder', 'zeta', 'dot.png']);
    await row('File1.TXT').click();
    expect(await state()).toMatchObject({ sel: ['File1.TXT'], focus: 'File1.TXT' });
    await row('zeta').click({ modifiers: ['Control'] });
    expect(await state()).toMatchObject({ sel: ['zeta', 'File1.TXT'] });
    await row('file10.txt').click({ modifiers: ['Shift'] });
    expect(await state()).toMatchObject({ sel: ['zeta', 'dot.png', 'File1.TXT', 'file2.txt', 'file10.txt'], focus: 'file10.txt' });
    // Ctrl+Shift adds the range to what is selected.
    await row('zeta').click({ modifiers: ['Control'] });
    await row('empty').click({ modifiers: ['Control', 'Shift'] });
    expect((await state()).sel).toEqual(['empty', 'Sub Folder', 'zeta', 'dot.png', 'File1.TXT', 'file2.txt', 'file10.txt']);
    expect(await drawnMarks()).toHaveLength(7);
  });

  it('acts on the focused row once Ctrl-click took the only selected row off', async () => {
    await openTree();
    await row('file2.txt').click();
    await row('file2.txt').click({ modifiers: ['Control'] });
    expect(await state()).toMatchObject({ sel: [], focus: 'file2.txt' });
    // A command acts on the focused row.
    await page.keyboard.press('F2');
    expect(await page.getByRole('textbox', { name: 'New name' }).inputValue()).toBe('file2.txt');
    await page.keyboard.press('Escape');
    // A press on empty space empties the selection.
    await row('zeta').click();
    await page.mouse.click(400, 700);
    expect((await state()).sel).toEqual([]);
  });

  it('stops a Shift range from a stale anchor at the last row of a shorter folder', async () => {
    await openTree();
    await row('file10.txt').click();
    await openFolder(page, short, 0);
    await row('b.txt').click({ modifiers: ['Shift'] });
    expect((await state()).sel).toEqual(['b.txt', 'c.txt']);
  });

  it('selects one row of a multi-selection alone on release, but not after a drag or a right click', async () => {
    await openTree();
    await row('dot.png').click();
    await row('file10.txt').click({ modifiers: ['Shift'] });
    // A right click on a selected row keeps the selection and moves the focus.
    await row('file2.txt').click({ button: 'right' });
    expect(await state()).toMatchObject({ sel: ['dot.png', 'File1.TXT', 'file2.txt', 'file10.txt'], focus: 'file2.txt' });
    // Pressing and moving more than 6 px keeps the selection.
    const box = (await row('File1.TXT').boundingBox())!;
    await page.mouse.move(box.x + 40, box.y + box.height / 2);
    await page.mouse.down();
    expect((await state()).sel).toHaveLength(4);
    await page.mouse.move(box.x + 40, box.y + box.height / 2 + 12, { steps: 3 });
    await page.mouse.up();
    expect((await state()).sel).toHaveLength(4);
    // Pressing and releasing in place selects that row alone.
    await row('File1.TXT').click();
    expect(await state()).toMatchObject({ sel: ['File1.TXT'], focus: 'File1.TXT' });
    expect(await drawnMarks()).toEqual(['File1.TXT']);
    // A right click on an unselected row selects it alone.
    await row('zeta').click({ button: 'right' });
    expect(await state()).toMatchObject({ sel: ['zeta'] });
  });

  it('still opens a folder by double click after a press that changed the selection', async () => {
    await openTree();
    await row('file2.txt').click();
    await row('zeta').dblclick();
    await expect.poll(() => shown(page)).toBe(join(rig.tree, 'zeta'));
  });
});

describe('keys', () => {
  it('moves, extends, toggles and clears with the selection keys', async () => {
    await openTree();
    await row('empty').click();
    const steps: [string, Partial<Awaited<ReturnType<typeof state>>>][] = [
      ['ArrowDown', { sel: ['Sub Folder'], focus: 'Sub Folder' }],
      ['Shift+ArrowDown', { sel: ['Sub Folder', 'zeta'], focus: 'zeta' }],
      ['Shift+End', { sel: ['Sub Folder', 'zeta', 'dot.png', 'File1.TXT', 'file2.txt', 'file10.txt'] }],
      ['Home', { sel: ['empty'], focus: 'empty' }],
      ['Control+ArrowDown', { sel: ['empty'], focus: 'Sub Folder' }],
      ['Control+ArrowDown', { sel: ['empty'], focus: 'zeta' }],
      ['Control+Space', { sel: ['empty', 'zeta'], focus: 'zeta' }],
      ['Insert', { sel: ['empty'], focus: 'dot.png' }],
      ['Insert', { sel: ['empty', 'dot.png'], focus: 'File1.TXT' }],
      ['Control+End', { sel: ['empty', 'dot.png'], focus: 'file10.txt' }],
      ['Insert', { sel: ['empty', 'dot.png', 'file10.txt'], focus: 'file10.txt' }],
      ['Control+a', { sel: ['empty', 'Sub Folder', 'zeta', 'dot.png', 'File1.TXT', 'file2.txt', 'file10.txt'], focus: 'file10.txt' }],
      ['Escape', { sel: [], focus: 'file10.txt' }],
      ['ArrowUp', { sel: ['file2.txt'], focus: 'file2.txt' }],
      // Arrow Right in the details view is left alone and jumps nowhere.
      ['ArrowRight', { sel: ['file2.txt'], focus: 'file2.txt' }],
      ['Control+Shift+Home', { sel: ['empty', 'Sub Folder', 'zeta', 'dot.png', 'File1.TXT', 'file2.txt'], focus: 'empty' }],
    ];
    for (const [key, want] of steps) {
      await page.keyboard.press(key);
      expect({ key, ...(await state()) }).toMatchObject({ key, ...want });
    }
  });

  it('moves by a tile with Arrow Right in the grid view', async () => {
    await openTree();
    await runCommand(page, 'view.grid');
    await page.click(`${pane0} .row[data-i="0"]`);
    await page.keyboard.press('ArrowRight');
    expect((await state()).focus).toBe('Sub Folder');
    await runCommand(page, 'view.details');
  });

  it('jumps by typed prefix, and a pause starts a fresh search that wraps around', async () => {
    // A page of its own on a paused clock: a pause is time moved on, not slept.
    const main = page;
    const timed = await clockedPage(main);
    page = timed;
    try {
      await restart(timed, at([jump]));
      await idle(timed);
      await timed.clock.pauseAt(Date.now() + 60_000);
      await row('apple.txt').click();
      await timed.keyboard.type('ro');
      expect((await state()).focus).toBe('rose.txt');
      await timed.clock.runFor(800);
      await timed.keyboard.type('r');
      expect(await state()).toMatchObject({ focus: 'red.txt', sel: ['red.txt'] });
      await timed.clock.runFor(800);
      await timed.keyboard.type('r');
      expect((await state()).focus).toBe('report.txt');
      // Without a pause the buffer grows: "rx" matches nothing and nothing moves.
      await timed.clock.runFor(800);
      await timed.keyboard.type('rx');
      expect((await state()).focus).toBe('rose.txt');
      await timed.clock.runFor(800);
      await timed.keyboard.type('Z');
      expect((await state()).focus).toBe('zoo.txt');
    } finally {
      page = main;
      await timed.close();
    }
  });
});

describe('filters', () => {
  const search = () => page.locator('input.search-box');

  it('hides folders with the quick filter but never with the file filter', async () => {
    await openTree();
    await search().fill('*.jpg;*.png');
    expect(await rowNames(page)).toEqual(['dot.png']);
    expect(await page.textContent(`${pane0} .info`)).toBe('1 item (filtered from 7)');
    await search().press('Escape');
    expect(await rowNames(page)).toHaveLength(7);
    expect(await page.evaluate(() => document.activeElement?.classList.contains('list'))).toBe(true);

    await page.keyboard.press('Control+Shift+F');
    const field = page.getByRole('dialog', { name: 'Filter files' }).locator('input');
    await expect.poll(() => field.evaluate((e) => e === document.activeElement)).toBe(true);
    await field.fill('  *.jpg;*.png ');
    await field.press('Enter');
    expect(await rowNames(page)).toEqual(['empty', 'Sub Folder', 'zeta', 'dot.png']);
    expect(await page.textContent('.statusbar')).toContain('Filter: *.jpg;*.png');
    // The quick filter narrows further; separators alone hide nothing.
    await search().fill(';;');
    expect(await rowNames(page)).toEqual(['empty', 'Sub Folder', 'zeta', 'dot.png']);
    await search().fill('e');
    expect(await rowNames(page)).toEqual(['empty', 'Sub Folder', 'zeta']);
    // The quick filter goes with navigation; the file filter stays with the tab.
    await openFolder(page, short, 0);
    expect(await search().inputValue()).toBe('');
    expect(await rowNames(page)).toEqual([]);
    expect(await page.textContent(`${pane0} .empty`)).toContain('No files match the filter.');
    // "Clear" in the dialog empties the file filter. (Keys typed in the
    // search box stay there: the list takes the shortcut.)
    await page.keyboard.press('Control+Shift+F');
    expect(await page.getByRole('dialog').count()).toBe(0);
    await page.focus(`${pane0} .list`);
    await page.keyboard.press('Control+Shift+F');
    await page.getByRole('button', { name: 'Clear', exact: true }).click();
    expect(await rowNames(page)).toEqual(['a.txt', 'b.txt', 'c.txt']);
    expect(await page.textContent('.statusbar')).not.toContain('Filter:');
  });

  it('filters from the pane field in Advanced mode; Escape clears the filter before the selection', async () => {
    await openTree({ advanced: true, dual: true });
    const quick = page.locator(`${pane0} input.quick`);
    await quick.fill('file');
    expect(await rowNames(page)).toEqual(['File1.TXT', 'file2.txt', 'file10.txt']);
    await quick.press('Enter');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('list'))).toBe(true);
    await row('file2.txt').click();
    await page.keyboard.press('Escape');
    expect(await rowNames(page)).toHaveLength(7);
    expect(await quick.inputValue()).toBe('');
    expect((await state()).sel).toEqual(['file2.txt']);
    await page.keyboard.press('Escape');
    expect((await state()).sel).toEqual([]);
    // Escape in the field empties it and returns to the list.
    await quick.fill('zeta');
    expect(await rowNames(page)).toEqual(['zeta']);
    await quick.press('Escape');
    expect(await rowNames(page)).toHaveLength(7);
    expect(await page.evaluate(() => document.activeElement?.classList.contains('list'))).toBe(true);
    // The filter button tells the filter in its tooltip.
    const button = page.locator(`${pane0} .filter-btn`);
    expect(await button.getAttribute('title')).toBe('Filter (Ctrl+Shift+F)');
    await button.click();
    await page.getByRole('dialog').locator('input').fill('*.txt');
    await page.getByRole('button', { name: 'Apply' }).click();
    expect(await button.getAttribute('title')).toBe('Filter: *.txt');
    expect(await button.getAttribute('class')).toContain('on');
  });

  it('saves a preset once, offers it as a chip and changes nothing when dismissed', async () => {
    await openTree({ savedFilters: ['*.png'] });
    const dialog = page.getByRole('dialog', { name: 'Filter files' });
    const save = async (text: string) => {
      await page.keyboard.press('Control+Shift+F');
      await dialog.locator('input').fill(text);
      await page.getByRole('button', { name: 'Save as preset' }).click();
    };
    await save('*.txt');
    await save('*.txt');
    await save('*.png');
    expect((await stored(page)).savedFilters).toEqual(['*.png', '*.txt']);
    await page.keyboard.press('Control+Shift+F');
    expect(await dialog.locator('.chip').allTextContents()).toEqual(['*.png', '*.txt']);
    await dialog.locator('.chip', { hasText: '*.png' }).click();
    expect(await dialog.locator('input').inputValue()).toBe('*.png');
    await page.keyboard.press('Escape');
    expect(await page.locator('.statusbar .pill', { hasText: 'Filter:' }).textContent()).toBe('Filter: *.png');
    expect(await rowNames(page)).toEqual(['empty', 'Sub Folder', 'zeta', 'dot.png']);
  });
});

describe('filters and the list', () => {
  it('"Clear filter" clears the status bar\'s filter too', async () => {
    await restart(page, at([join(rig.tree, 'Sub Folder')], { advanced: true }));
    await idle(page);
    await runCommand(page, 'filter.dialog');
    await page.getByRole('textbox', { name: 'Show only files matching' }).fill('*.nothing');
    await page.getByRole('button', { name: 'Apply', exact: true }).click();
    await expect.poll(() => page.textContent('.statusbar')).toContain('Filter: *.nothing');
    await page.click(`${pane0} .empty button`);
    await expect.poll(() => page.textContent('.statusbar')).not.toContain('Filter:');
    expect(await page.textContent('.statusbar')).toContain('1 item');
  });

  it('shows the first match when the quick filter changes', async () => {
    await restart(page, at([numbered], { advanced: true }));
    await idle(page);
    const list = page.locator(`${pane0} .list`);
    await expect.poll(() => list.evaluate((l) => ((l.scrollTop = l.scrollHeight), l.scrollTop))).toBeGreaterThan(0);
    await page.fill(`${pane0} input[aria-label="Quick filter"]`, 'item 1');
    await expect.poll(() => list.evaluate((l) => l.scrollTop)).toBe(0);
    expect(await page.locator(`${pane0} .row[data-i="0"] .nm`).textContent()).toBe('item 1000.txt');
  });
});
