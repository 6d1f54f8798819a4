// The keyboard map in Chromium against `tessel serve`: which keys act where,
// the keys of the main handler that differ by context, the F-key bar and the
// "Keyboard shortcuts" sheet.
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, rowOf, shown, stored, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
});

const pane0 = '.pane[data-pane="0"]';
const row = (name: string) => rowOf(page, name);
const selected = () => page.$$eval(`${pane0} .row[aria-selected="true"] .nm`, (els) => els.map((e) => e.textContent));
const focused = () => page.$eval(`${pane0} .row.focus .nm`, (e) => e.textContent).catch(() => null);
const settings = () => stored(page);

async function openTree(extra: Record<string, unknown> = {}): Promise<void> {
  await restart(page, at([rig.tree], extra));
  await idle(page);
  await page.locator(`${pane0} .list`).focus();
}

describe('where the keys act', () => {
  it('leaves every list key alone while a dialog or a menu is open', async () => {
    await openTree();
    await page.keyboard.press('Control+Shift+F');
    const field = page.locator('.dialog input[type="text"], .dialog input:not([type])').first();
    await field.fill('abc');
    await field.press('Control+a');
    expect(await selected()).toEqual([]);
    expect(await field.evaluate((f: HTMLInputElement) => [f.selectionStart, f.selectionEnd])).toEqual([0, 3]);
    await page.keyboard.press('Escape');
    expect(await page.locator('.dialog').count()).toBe(0);

    await page.keyboard.press('Shift+F10');
    await page.locator('.menu').waitFor();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('F9');
    expect(await selected()).toEqual([]);
    expect((await settings()).dual ?? false).toBe(false);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+a');
    expect((await selected()).length).toBe(7);
  });

  it('takes only F9, F10, F1 and Ctrl+L on the Advanced switch', async () => {
    await openTree();
    const modeSwitch = page.locator('.mode-switch input');
    await modeSwitch.focus();
    const before = await focused();
    for (const key of ['Control+a', 'ArrowDown', 'End', 'z']) await page.keyboard.press(key);
    expect(await selected()).toEqual([]);
    expect(await focused()).toBe(before);
    await page.keyboard.press('F9');
    expect((await settings()).dual).toBe(true);
    await page.keyboard.press('F10');
    expect((await settings()).advanced).toBe(true);
    await page.keyboard.press('F1');
    await expect.poll(() => page.locator('.dialog h2').textContent()).toBe('Keyboard shortcuts');
    await page.keyboard.press('Escape');
    await modeSwitch.focus();
    await page.keyboard.press('Control+l');
    expect(await page.locator(`${pane0} input.path-field`).count()).toBe(1);
    await page.keyboard.press('Escape');
  });
});

describe('main handler', () => {
  it('undoes with Ctrl+Shift+Z as with Ctrl+Z', async () => {
    const dir = join(rig.fx.root, 'undo');
    mkdirSync(dir);
    writeFileSync(join(dir, 'old.txt'), 'x');
    await restart(page, at([dir]));
    await idle(page);
    await row('old.txt').click();
    await page.keyboard.press('F2');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('new.txt');
    await page.keyboard.press('Enter');
    await expect.poll(() => existsSync(join(dir, 'new.txt'))).toBe(true);
    await page.locator(`${pane0} .list`).focus();
    await page.keyboard.press('Control+Shift+Z');
    await expect.poll(() => existsSync(join(dir, 'old.txt'))).toBe(true);
    expect(existsSync(join(dir, 'new.txt'))).toBe(false);
  });

  it('deletes to the Trash with F8 and Delete, and for good with Shift+F8 and Shift+Delete', async () => {
    const dir = join(rig.fx.root, 'delete');
    mkdirSync(dir);
    for (const f of ['a.txt', 'b.txt', 'c.txt', 'd.txt']) writeFileSync(join(dir, f), f);
    const trash = join(rig.fx.home, '.local/share/Trash/files');
    const inTrash = (f: string) => existsSync(join(trash, f));
    await restart(page, at([dir]));
    await idle(page);
    const cases: [string, string, boolean][] = [
      ['a.txt', 'F8', true],
      ['b.txt', 'Delete', true],
      ['c.txt', 'Shift+F8', false],
      ['d.txt', 'Shift+Delete', false],
    ];
    for (const [file, key, trashed] of cases) {
      await row(file).click();
      await page.keyboard.press(key);
      if (!trashed) {
        await page.locator('.dialog h2', { hasText: 'Delete permanently?' }).waitFor();
        await page.locator('.dialog button.danger').click();
      }
      await expect.poll(() => existsSync(join(dir, file)), { message: key }).toBe(false);
      expect(inTrash(file), key).toBe(trashed);
      // The next press starts once the list has dropped the row.
      await expect.poll(() => row(file).count(), { message: key }).toBe(0);
      await idle(page);
    }
  });

  it('leaves Arrow Left and Right alone in the details view', async () => {
    await openTree();
    await row('dot.png').click();
    const taken = await page.evaluate(() => {
      const out: boolean[] = [];
      for (const key of ['ArrowRight', 'ArrowLeft']) {
        const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
        document.querySelector('.pane[data-pane="0"] .list')!.dispatchEvent(e);
        out.push(e.defaultPrevented);
      }
      return out;
    });
    expect(taken).toEqual([false, false]);
    expect(await focused()).toBe('dot.png');
    expect(await selected()).toEqual(['dot.png']);
  });

  it('moves the focus with Tab in one pane and switches panes in two', async () => {
    await openTree();
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('list'))).toBe(false);
    await openTree({ dual: true, advanced: true });
    await page.keyboard.press('Tab');
    expect(await page.locator('.pane.active').getAttribute('data-pane')).toBe('1');
    expect(await page.evaluate(() => document.activeElement === document.querySelector('.pane[data-pane="1"] .list'))).toBe(true);
  });

  it('opens a folder with F3 and steps through tabs with Ctrl+Tab both ways', async () => {
    await openTree();
    await row('zeta').click();
    await page.keyboard.press('F3');
    await idle(page);
    expect(await shown(page)).toBe(join(rig.tree, 'zeta'));
    await restart(page, at([rig.tree, join(rig.tree, 'zeta'), join(rig.tree, 'empty')]));
    await idle(page);
    await page.locator(`${pane0} .list`).focus();
    const active = () => page.locator(`${pane0} .tab`).evaluateAll((els) => els.findIndex((e) => e.getAttribute('aria-selected') === 'true'));
    await page.keyboard.press('Control+Tab');
    expect(await active()).toBe(1);
    await page.keyboard.press('Control+Shift+Tab');
    await page.keyboard.press('Control+Shift+Tab');
    expect(await active()).toBe(2);
    await page.keyboard.press('Control+Tab');
    expect(await active()).toBe(0);
  });
});

describe('F-key bar', () => {
  it('shows the nine keys in Advanced mode; its F10 always goes to Simple while the key toggles', async () => {
    await openTree({ advanced: true });
    const keys = await page.$$eval('.fkeys .fkey', (els) => els.map((e) => `${e.querySelector('.fkey-key')?.textContent} ${e.querySelector('.fkey-label')?.textContent}`));
    expect(keys).toEqual(['F2 Rename', 'F3 View', 'F4 Edit', 'F5 Copy', 'F6 Move', 'F7 New folder', 'F8 Delete', 'F9 Dual pane', 'F10 Simple']);
    await page.locator('.fkeys .fkey:has-text("F9")').click();
    expect((await settings()).dual).toBe(true);
    await page.locator('.fkeys .fkey:has-text("F10")').click();
    expect((await settings()).advanced).toBe(false);
    expect(await page.locator('.fkeys').isVisible()).toBe(false);
    await page.locator(`${pane0} .list`).focus();
    await page.keyboard.press('F10');
    expect((await settings()).advanced).toBe(true);
    await page.keyboard.press('F10');
    expect((await settings()).advanced).toBe(false);
  });

  it('does nothing with its F3 on a folder', async () => {
    await openTree({ advanced: true });
    await row('zeta').click();
    await page.locator('.fkeys .fkey:has-text("F3")').click({ force: true });
    await idle(page);
    expect(await shown(page)).toBe(rig.tree);
  });
});

describe('shortcuts sheet', () => {
  it('lists the keys in order with the words of the platform and closes with its one button', async () => {
    await openTree();
    await page.keyboard.press('F1');
    const rows = await page.$$eval('.dialog .shortcuts tr', (els) => els.map((e) => [e.querySelector('th')!.textContent, e.querySelector('td')!.textContent]));
    expect(rows).toHaveLength(35);
    expect(rows[0]).toEqual(['Enter / double-click', 'Open']);
    expect(rows[12]).toEqual(['F8 / Del', 'Delete to Trash']);
    expect(rows[34]).toEqual(['Type letters', 'Jump to a file']);
    expect(await page.locator('.dialog .dlg-foot button').allTextContents()).toEqual(['Close']);
    await page.locator('.dialog .dlg-foot button').click();
    expect(await page.locator('.dialog').count()).toBe(0);
  });
});
