// Dialogs, prompts, confirmations, menus and notices in Chromium against
// `tessel serve`: how each closes and what it answers, where the focus goes,
// menus kept inside the window and their keys, and notice durations on a
// fake clock.
import { existsSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, rowOf, runCommand, stored, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  await restart(page, at([rig.tree]));
  await idle(page);
});

const focusedIs = (selector: string) => page.evaluate((s) => document.activeElement === document.querySelector(s), selector);
const filterPill = () => page.locator('.statusbar .pill', { hasText: 'Filter:' }).allTextContents();
const selectedRows = () => page.locator('.pane[data-pane="0"] .row[aria-selected="true"]').count();

// Opens the filter dialog (a field, then "Clear", "Save as preset" and the
// primary "Apply") with "*.png" typed; what it answered shows as the filter
// applied and the presets kept.
async function openFilterDialog(): Promise<void> {
  expect(await runCommand(page, 'filter.dialog')).toBe(true);
  await page.getByRole('dialog', { name: 'Filter files' }).waitFor();
  await page.getByRole('textbox', { name: 'Show only files matching' }).fill('*.png');
}

describe('dialogs', () => {
  // What closing answered: nothing, "Apply" or "Save as preset".
  const ways: [string, () => Promise<void>, 'none' | 'apply' | 'save'][] = [
    ['Escape', () => page.keyboard.press('Escape'), 'none'],
    ['the close button', () => page.getByTitle('Close (Esc)').click(), 'none'],
    ['a press on the backdrop', () => page.mouse.click(5, 5), 'none'],
    ['Enter in the field', () => page.keyboard.press('Enter'), 'apply'],
    ['a button click', () => page.getByRole('button', { name: 'Save as preset', exact: true }).click(), 'save'],
    [
      'Enter on a focused button',
      async () => {
        await page.getByRole('button', { name: 'Save as preset', exact: true }).focus();
        await page.keyboard.press('Enter');
      },
      'save',
    ],
  ];
  it.each(ways)('closes by %s with its answer and gives the focus back', async (_, close, want) => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await page.focus('input.search-box');
    await openFilterDialog();
    expect(await focusedIs('.dialog input')).toBe(true);
    await close();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(await filterPill()).toEqual(want === 'none' ? [] : ['Filter: *.png']);
    const presets: string[] = (await stored(page))?.savedFilters ?? [];
    expect(presets.includes('*.png')).toBe(want === 'save');
    expect(await page.locator('.backdrop').count()).toBe(0);
    expect(await focusedIs('input.search-box')).toBe(true);
  });

  it('keeps list keys away from the list under it', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await page.focus('.pane[data-pane="0"] .list');
    await openFilterDialog();
    await page.keyboard.press('Control+a');
    expect(await page.getByRole('dialog', { name: 'Filter files' }).count()).toBe(1);
    expect(await selectedRows()).toBe(0);
    await page.getByRole('button', { name: 'Apply', exact: true }).click();
    await expect.poll(filterPill).toEqual(['Filter: *.png']);
    expect(await focusedIs('.pane[data-pane="0"] .list')).toBe(true);
  });

  it('prompts with a live check, selects the stem and refuses a bad name with an error notice', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    const ask = async () => {
      expect(await runCommand(page, 'file.newTextFile')).toBe(true);
      await page.getByRole('dialog', { name: 'New text document' }).waitFor();
    };
    await ask();
    const field = page.getByRole('textbox', { name: 'File name' });
    expect(await field.inputValue()).toBe('New text document.txt');
    expect(await field.evaluate((e: HTMLInputElement) => [e.selectionStart, e.selectionEnd])).toEqual([0, 17]);
    await field.fill('CON.txt');
    expect(await page.textContent('.field-error')).toBe('Reserved on Windows');
    await field.fill('ok name');
    expect(await page.textContent('.field-error')).toBe('');
    await field.fill('bad.');
    await page.getByRole('button', { name: 'Create' }).click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(await page.locator('.notice.error').last().textContent()).toContain("Can't end with a dot or space");
    expect(existsSync(join(rig.tree, 'bad.'))).toBe(false);
    // Enter answers; the new file takes the name without its outer spaces.
    await ask();
    await field.fill(' spaced');
    await field.press('Enter');
    await expect.poll(() => existsSync(join(rig.tree, 'spaced'))).toBe(true);
    rmSync(join(rig.tree, 'spaced'));
  });

  it('confirms only with the confirm button or Enter', async () => {
    const doomed = join(rig.tree, 'doomed.txt');
    writeFileSync(doomed, 'x');
    await restart(page, at([rig.tree]));
    await idle(page);
    const ask = async () => {
      await rowOf(page, 'doomed.txt').click();
      await page.keyboard.press('Shift+Delete');
      await page.getByRole('dialog').waitFor();
    };
    await ask();
    expect(await page.getAttribute('.dlg-foot .btn.primary', 'class')).toContain('danger');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(existsSync(doomed)).toBe(true);
    await ask();
    await page.keyboard.press('Enter');
    await expect.poll(() => existsSync(doomed)).toBe(false);
  });
});

describe('menus', () => {
  // The background menu of the list: New folder, New text document, View ▸,
  // Sort by ▸ (the current key checked), …, Open in file manager.
  async function open(x: number, y: number): Promise<void> {
    await page.mouse.click(x, y, { button: 'right' });
    await page.locator('.menu').first().waitFor();
  }
  const box = (selector: string) => page.locator(selector).boundingBox();
  let list: { x: number; y: number; width: number; height: number };

  it('pulls a menu opened near an edge back inside the window', async () => {
    await restart(page, at([rig.tree], { preview: false }));
    await idle(page);
    list = (await box('.pane[data-pane="0"] .list'))!;
    await open(list.x + list.width - 4, list.y + list.height - 4);
    const b = (await box('.menu'))!;
    expect(b.width).toBeGreaterThanOrEqual(230);
    expect(b.x + b.width).toBeLessThanOrEqual(1300 - 6);
    expect(Math.round(b.y + b.height)).toBe(800 - 6);
    expect(await page.locator('.menu').count()).toBe(1);
    expect(await page.locator('.menu-item').first().locator('.menu-key').textContent()).toBe('F7');
    await page.keyboard.press('Escape');
  });

  it('walks the items with the arrows, opens a sub-menu and closes on Escape', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    list = (await box('.pane[data-pane="0"] .list'))!;
    await page.focus('.pane[data-pane="0"] .list');
    const focusedRow = () => page.locator('.pane[data-pane="0"] .row.focus .nm').textContent();
    const before = await focusedRow();
    await open(list.x + 200, list.y + list.height - 20);
    const focusedLabel = () => page.evaluate(() => document.activeElement?.querySelector('.menu-label')?.textContent ?? null);
    await page.keyboard.press('ArrowUp');
    expect(await focusedLabel()).toBe('Open in file manager');
    await page.keyboard.press('ArrowDown');
    expect(await focusedLabel()).toBe('New folder');
    await page.keyboard.press('ArrowDown');
    expect(await focusedLabel()).toBe('New text document');
    // The list under the menu saw none of these keys.
    expect(await focusedRow()).toBe(before);
    const sort = page.locator('.menu-item', { hasText: 'Sort by' });
    await sort.hover();
    const sub = page.locator('.menu[data-level="1"]');
    await sub.waitFor();
    const more = (await sort.boundingBox())!;
    const s = (await sub.boundingBox())!;
    expect([Math.round(s.x), Math.round(s.y)]).toEqual([Math.round(more.x + more.width - 4), Math.round(more.y - 6)]);
    expect(await sub.locator('.menu-item').first().getAttribute('aria-checked')).toBe('true');
    await sub.focus();
    await page.keyboard.press('ArrowLeft');
    expect(await page.locator('.menu').count()).toBe(1);
    await page.keyboard.press('Escape');
    expect(await page.locator('.menu').count()).toBe(0);
    expect(await focusedIs('.pane[data-pane="0"] .list')).toBe(true);
  });

  it('runs a chosen item once the menus are closed; a press outside closes them', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    list = (await box('.pane[data-pane="0"] .list'))!;
    await open(list.x + 200, list.y + list.height - 20);
    await page.locator('.menu-item', { hasText: 'View' }).click();
    await page.locator('.menu[data-level="1"] .menu-item', { hasText: 'Thumbnails' }).click();
    expect(await page.locator('.menu').count()).toBe(0);
    await expect.poll(() => page.locator('.pane[data-pane="0"] .list').getAttribute('class')).toContain('grid');
    await open(list.x + 200, list.y + list.height - 20);
    await page.mouse.click(900, 600);
    expect(await page.locator('.menu').count()).toBe(0);
    expect(await page.locator('.pane[data-pane="0"] .list').getAttribute('class')).toContain('grid');
  });
});

describe('notices', () => {
  it('stays 4500 ms, 9000 ms as an error and 8000 ms with Undo, then fades out', async () => {
    const timed = await page.context().newPage();
    const start = new Date('2026-01-01T00:00:00Z').getTime();
    await timed.clock.install({ time: start });
    await timed.goto(new URL(page.url()).origin + '/');
    await timed.waitForSelector('#app[data-ready="true"]');
    await timed.clock.pauseAt(start + 600_000);
    // Job endings heard on the job channel: one done, one failed, one done
    // that can be undone.
    const emit = (p: object) => timed.evaluate((q) => (window as any).tessel.callBackend('test_emit', { channel: 'job', payload: JSON.stringify(q) }), p);
    await emit({ id: 801, state: 'done', label: 'plain' });
    await emit({ id: 802, state: 'error', label: 'failed', error: 'boom' });
    await emit({ id: 803, state: 'done', label: 'undoable', undo: { id: 9999 } });
    await timed.waitForFunction(() => document.querySelectorAll('.notice').length === 3);
    const shown = () => timed.$$eval('.notice:not(.leaving) .text', (els) => els.map((e) => e.textContent));
    const present = () => timed.$$eval('.notice .text', (els) => els.map((e) => e.textContent));
    const all = ['plain: done', 'failed: boom', 'undoable: done'];
    expect(await shown()).toEqual(all);
    await timed.clock.runFor(4500 - 1);
    expect(await shown()).toEqual(all);
    await timed.clock.runFor(1);
    expect(await shown()).toEqual(['failed: boom', 'undoable: done']);
    expect(await present()).toEqual(all);
    await timed.clock.runFor(200);
    expect(await present()).toEqual(['failed: boom', 'undoable: done']);
    await timed.clock.runFor(8000 - 4700 - 1);
    expect(await shown()).toEqual(['failed: boom', 'undoable: done']);
    await timed.clock.runFor(1);
    expect(await shown()).toEqual(['failed: boom']);
    await timed.clock.runFor(1000 - 1);
    expect(await shown()).toEqual(['failed: boom']);
    await timed.clock.runFor(1);
    expect(await shown()).toEqual([]);
    await timed.clock.runFor(200);
    expect(await present()).toEqual([]);
    await timed.close();
  });

  it('runs Undo after dismissing and never takes the focus', async () => {
    await page.focus('input.search-box');
    // A job that can be undone; its journal entry is unknown, so the undo
    // ends in a notice saying so.
    await page.evaluate(() =>
      (window as any).tessel.callBackend('test_emit', { channel: 'job', payload: JSON.stringify({ id: 804, state: 'done', label: 'Deleted 2 items', undo: { id: 99999 } }) }),
    );
    const note = page.locator('.notice', { hasText: 'Deleted 2 items' });
    await note.waitFor();
    expect(await note.locator('button').allTextContents()).toEqual(['Undo', '']);
    await note.getByRole('button', { name: 'Undo' }).click();
    expect(await note.getAttribute('class')).toContain('leaving');
    await expect.poll(() => page.locator('.notice:not(.leaving)').count()).toBeGreaterThan(0);
    expect(await focusedIs('input.search-box')).toBe(true);
  });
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
