// Dialogs, prompts, confirmations, menus and notices in Chromium against
// `tessel serve`: how each closes and what it answers, where the focus goes,
// menus kept inside the window and their keys, and notice durations on a
// fake clock.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  await restart(page, at([rig.tree]));
  await idle(page);
});

const answer = () => page.evaluate(() => (window as any).__answer);
const focusedIs = (selector: string) => page.evaluate((s) => document.activeElement === document.querySelector(s), selector);

// Opens a dialog with a text field and buttons A and B (primary); its answer lands in window.__answer.
async function openDialog(body: 'field' | 'textarea' = 'field'): Promise<void> {
  await page.evaluate((kind) => {
    const t = (window as any).tessel;
    (window as any).__answer = 'pending';
    const node = document.createElement(kind === 'field' ? 'input' : 'textarea');
    const h = t.actions.showDialog('Test dialog', node, [
      { label: 'A', value: 'a' },
      { label: 'B', value: 'b', primary: true },
    ]);
    h.done.then((v: unknown) => ((window as any).__answer = v));
  }, body);
  await page.getByRole('dialog', { name: 'Test dialog' }).waitFor();
}

describe('dialogs', () => {
  const ways: [string, () => Promise<void>, unknown][] = [
    ['Escape', () => page.keyboard.press('Escape'), null],
    ['the close button', () => page.getByTitle('Close (Esc)').click(), null],
    ['a press on the backdrop', () => page.mouse.click(5, 5), null],
    ['Enter in the field', () => page.keyboard.press('Enter'), 'b'],
    ['a button click', () => page.getByRole('button', { name: 'A', exact: true }).click(), 'a'],
    [
      'Enter on a focused button',
      async () => {
        await page.getByRole('button', { name: 'A', exact: true }).focus();
        await page.keyboard.press('Enter');
      },
      'a',
    ],
  ];
  it.each(ways)('closes by %s with its answer and gives the focus back', async (_, close, want) => {
    await page.focus('input.search-box');
    await openDialog();
    expect(await focusedIs('.dialog input')).toBe(true);
    await close();
    await expect.poll(answer).toBe(want);
    expect(await page.locator('.backdrop').count()).toBe(0);
    expect(await focusedIs('input.search-box')).toBe(true);
    expect(await page.evaluate(() => (window as any).tessel.page.dialogs)).toBe(0);
  });

  it('keeps Shift+Enter and Enter in a text area, and keeps list keys away', async () => {
    await page.focus('.pane[data-pane="0"] .list');
    await openDialog('textarea');
    expect(await focusedIs('.dialog textarea')).toBe(true);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.press('Control+a');
    expect(await answer()).toBe('pending');
    expect(await page.evaluate(() => (window as any).tessel.actions.activeTab().sel.size)).toBe(0);
    expect(await page.inputValue('.dialog textarea')).toBe('\n\n');
    await page.getByRole('button', { name: 'B', exact: true }).click();
    await expect.poll(answer).toBe('b');
    expect(await focusedIs('.pane[data-pane="0"] .list')).toBe(true);
  });

  it('prompts with a live check, selects the stem and refuses a bad name with an error notice', async () => {
    const ask = () =>
      page.evaluate(() => {
        const t = (window as any).tessel;
        (window as any).__answer = 'pending';
        t.actions
          .promptText('New text document', 'File name', 'notes.draft.txt', { ok: 'Create', selectStem: true, validate: t.actions.validateName })
          .then((v: unknown) => ((window as any).__answer = v));
      });
    await ask();
    const field = page.getByRole('textbox', { name: 'File name' });
    expect(await field.evaluate((e: HTMLInputElement) => [e.selectionStart, e.selectionEnd])).toEqual([0, 11]);
    await field.fill('CON.txt');
    expect(await page.textContent('.field-error')).toBe('Reserved by Windows');
    await field.fill('ok name');
    expect(await page.textContent('.field-error')).toBe('');
    await field.fill('bad.');
    await page.getByRole('button', { name: 'Create' }).click();
    await expect.poll(answer).toBe(null);
    expect(await page.locator('.notice.error').last().textContent()).toContain("Can't end with a dot or space");
    await ask();
    await field.fill(' spaced');
    await field.press('Enter');
    await expect.poll(answer).toBe(' spaced');
  });

  it('confirms only with the confirm button or Enter', async () => {
    const ask = () =>
      page.evaluate(() => {
        (window as any).__answer = 'pending';
        (window as any).tessel.actions.confirmDialog('Delete', 'Delete it?', 'Delete', true).then((v: unknown) => ((window as any).__answer = v));
      });
    await ask();
    expect(await page.getAttribute('.dlg-foot .btn.primary', 'class')).toContain('danger');
    await page.keyboard.press('Enter');
    await expect.poll(answer).toBe(true);
    await ask();
    await page.keyboard.press('Escape');
    await expect.poll(answer).toBe(false);
  });
});

describe('menus', () => {
  async function open(x: number, y: number): Promise<void> {
    await page.evaluate(
      ([mx, my]) => {
        const w = window as any;
        w.__chosen = [];
        const pick = (name: string) => () => w.__chosen.push(name);
        w.tessel.actions.showMenu(mx, my, [
          { label: 'First', icon: 'copy', key: 'Ctrl+C', action: pick('first') },
          { label: 'Off', disabled: true, action: pick('off') },
          'sep',
          { label: 'More', sub: [{ label: 'Deep', checked: true, action: pick('deep') }, { label: 'Deeper', action: pick('deeper') }] },
          { label: 'Last', action: pick('last') },
        ]);
      },
      [x, y],
    );
  }
  const box = (selector: string) => page.locator(selector).boundingBox();
  const chosen = () => page.evaluate(() => (window as any).__chosen);

  it('pulls a menu opened near an edge back inside the window', async () => {
    await open(1290, 790);
    const b = (await box('.menu'))!;
    expect(b.width).toBeGreaterThanOrEqual(230);
    expect(Math.round(b.x + b.width)).toBe(1300 - 6);
    expect(Math.round(b.y + b.height)).toBe(800 - 6);
    await open(-50, -50);
    const c = (await box('.menu'))!;
    expect([c.x, c.y]).toEqual([4, 4]);
    expect(await page.locator('.menu').count()).toBe(1);
    expect(await page.locator('.menu-item').first().locator('.menu-key').textContent()).toBe('Ctrl+C');
  });

  it('walks the enabled items with the arrows, opens a sub-menu and closes on Escape', async () => {
    await page.focus('.pane[data-pane="0"] .list');
    const before = await page.evaluate(() => (window as any).tessel.actions.activeTab().focus);
    await open(300, 200);
    const focusedLabel = () => page.evaluate(() => document.activeElement?.querySelector('.menu-label')?.textContent ?? null);
    await page.keyboard.press('ArrowUp');
    expect(await focusedLabel()).toBe('Last');
    await page.keyboard.press('ArrowDown');
    expect(await focusedLabel()).toBe('First');
    await page.keyboard.press('ArrowDown');
    expect(await focusedLabel()).toBe('More');
    // The list under the menu saw none of these keys.
    expect(await page.evaluate(() => (window as any).tessel.actions.activeTab().focus)).toBe(before);
    await page.locator('.menu-item', { hasText: 'More' }).hover();
    const sub = page.locator('.menu[data-level="1"]');
    await sub.waitFor();
    const more = (await page.locator('.menu-item', { hasText: 'More' }).boundingBox())!;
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
    await open(300, 200);
    await page.locator('.menu-item', { hasText: 'Off' }).click({ force: true });
    expect(await chosen()).toEqual([]);
    await page.locator('.menu-item', { hasText: 'More' }).click();
    await page.locator('.menu-item', { hasText: 'Deeper' }).click();
    expect(await chosen()).toEqual(['deeper']);
    expect(await page.locator('.menu').count()).toBe(0);
    await open(300, 200);
    await page.mouse.click(900, 600);
    expect(await page.locator('.menu').count()).toBe(0);
    expect(await chosen()).toEqual([]);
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
    await timed.evaluate(() => {
      const t = (window as any).tessel;
      t.actions.showToast('plain');
      t.actions.showToast('failed', { error: true });
      t.actions.showToast('undoable failure', { error: true, undo: () => {} });
      t.actions.showToast('custom', { ms: 1000 });
    });
    const shown = () => timed.$$eval('.notice:not(.leaving) .text', (els) => els.map((e) => e.textContent));
    const present = () => timed.$$eval('.notice .text', (els) => els.map((e) => e.textContent));
    expect(await shown()).toEqual(['plain', 'failed', 'undoable failure', 'custom']);
    await timed.clock.runFor(1000);
    expect(await shown()).toEqual(['plain', 'failed', 'undoable failure']);
    await timed.clock.runFor(200);
    expect(await present()).toEqual(['plain', 'failed', 'undoable failure']);
    await timed.clock.runFor(4500 - 1200 - 1);
    expect(await shown()).toEqual(['plain', 'failed', 'undoable failure']);
    await timed.clock.runFor(1);
    expect(await shown()).toEqual(['failed', 'undoable failure']);
    await timed.clock.runFor(8000 - 4500 - 1);
    expect(await shown()).toEqual(['failed', 'undoable failure']);
    await timed.clock.runFor(1);
    expect(await shown()).toEqual(['failed']);
    await timed.clock.runFor(1000);
    expect(await shown()).toEqual([]);
    await timed.clock.runFor(200);
    expect(await present()).toEqual([]);
    await timed.close();
  });

  it('runs Undo after dismissing and never takes the focus', async () => {
    await page.focus('input.search-box');
    await page.evaluate(() => {
      const w = window as any;
      w.__undone = 0;
      w.tessel.actions.showToast('Deleted 2 items', { undo: () => (w.__undone += 1), action: { label: 'Show', run: () => {} } });
    });
    const note = page.locator('.notice', { hasText: 'Deleted 2 items' });
    expect(await note.locator('button').allTextContents()).toEqual(['Undo', 'Show', '']);
    await note.getByRole('button', { name: 'Undo' }).click();
    expect(await page.evaluate(() => (window as any).__undone)).toBe(1);
    expect(await note.getAttribute('class')).toContain('leaving');
    expect(await focusedIs('input.search-box')).toBe(true);
  });
});
