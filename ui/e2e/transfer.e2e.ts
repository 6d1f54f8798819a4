// Moving files by the page clipboard and by dragging rows, in Chromium
// against `tessel serve` on real folders: cut and paste, the paste that
// empties a cut even when the conflict dialog is cancelled, "Copy path", and
// drags with their threshold, keys, targets and Escape.
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, restart, rowOf, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;
let n = 0;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
});

const pane0 = '.pane[data-pane="0"]';
const row = (name: string) => rowOf(page, name);
const ls = (dir: string) => readdirSync(dir).sort();
// What the clipboard holds, as the status bar tells it ("Cut: 2 items"), or null.
const clipboard = async () => {
  const pill = page.locator('.statusbar .pill', { hasText: /^(Cut|Copied): / });
  return (await pill.count()) === 0 ? null : pill.textContent();
};
const lastNotice = () => page.locator('.notice').last().textContent();

/** A fresh folder with files a.txt, b.txt, c.txt and the sub-folders given. */
function folder(subs: string[] = []): string {
  const dir = join(rig.fx.root, `t${++n}`);
  mkdirSync(dir);
  for (const f of ['a.txt', 'b.txt', 'c.txt']) writeFileSync(join(dir, f), f);
  for (const s of subs) mkdirSync(join(dir, s));
  return dir;
}

async function show(paths: string[], extra: Record<string, unknown> = {}): Promise<void> {
  await restart(page, at(paths, extra));
  await idle(page);
  await page.locator(`${pane0} .list`).focus();
}

// The page reads the mount points from the drives answer; here one folder
// stands for a second volume (from the next start of the page on).
async function volumes(...mounts: string[]): Promise<void> {
  const ok = ['/', ...mounts].map((path) => ({ path, label: path, kind: 'fixed', total: 1, free: 1 }));
  await page.route('**/call/drives', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok }) }));
}

/** Drags a row onto a point (or a locator's middle), holding a key at the release. */
async function dragTo(from: string, to: { x: number; y: number }, key?: 'Control' | 'Shift'): Promise<void> {
  const box = (await row(from).boundingBox())!;
  await page.mouse.move(box.x + 40, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 50, box.y + box.height / 2 + 8, { steps: 2 });
  await page.mouse.move(to.x, to.y, { steps: 4 });
  if (key) await page.keyboard.down(key);
  await page.mouse.up();
  if (key) await page.keyboard.up(key);
}

async function middle(selector: string): Promise<{ x: number; y: number }> {
  const b = (await page.locator(selector).first().boundingBox())!;
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

describe('page clipboard', () => {
  it('dims cut rows and moves them on paste, emptying the clipboard', async () => {
    const dir = folder(['dest']);
    await show([dir]);
    await row('a.txt').click();
    await row('b.txt').click({ modifiers: ['Control'] });
    await page.keyboard.press('Control+x');
    expect(await lastNotice()).toContain('Cut 2 items. Press Ctrl+V in a folder to paste.');
    expect(await page.$$eval(`${pane0} .row.cut .nm`, (els) => els.map((e) => e.textContent))).toEqual(['a.txt', 'b.txt']);
    await row('dest').dblclick();
    await idle(page);
    await page.keyboard.press('Control+v');
    await expect.poll(() => ls(join(dir, 'dest'))).toEqual(['a.txt', 'b.txt']);
    expect(await clipboard()).toBeNull();
  });

  it('empties a cut even when the conflict dialog is cancelled; a copy pastes again', async () => {
    const dir = folder(['dest']);
    writeFileSync(join(dir, 'dest', 'a.txt'), 'other');
    await show([dir]);
    await row('a.txt').click();
    await page.keyboard.press('Control+x');
    await row('dest').dblclick();
    await idle(page);
    await page.keyboard.press('Control+v');
    await page.locator('.dialog').waitFor();
    await page.keyboard.press('Escape');
    expect(await clipboard()).toBeNull();
    expect(ls(dir)).toContain('a.txt');

    await page.keyboard.press('Alt+ArrowLeft');
    await idle(page);
    await row('b.txt').click();
    await page.keyboard.press('Control+c');
    expect(await lastNotice()).toContain('Copied b.txt.');
    await row('dest').dblclick();
    await idle(page);
    await page.keyboard.press('Control+v');
    await expect.poll(() => ls(join(dir, 'dest'))).toEqual(['a.txt', 'b.txt']);
    expect(await clipboard()).toBe('Copied: 1 item');
  });

  it('does nothing on This PC', async () => {
    await restart(page, { seenWelcome: true, panes: [{ tabs: [{ kind: 'pc' }], active: 0 }] });
    await idle(page);
    await page.locator(`${pane0} .row`).first().click();
    await page.keyboard.press('Control+c');
    expect(await clipboard()).toBeNull();
  });

  it('copies three paths as CR LF lines', async () => {
    const dir = folder();
    await show([dir]);
    await row('a.txt').click();
    await row('c.txt').click({ modifiers: ['Shift'] });
    await page.keyboard.press('Control+Shift+C');
    await expect.poll(lastNotice).toBe('3 paths copied');
    const text = await page.evaluate(() => navigator.clipboard.readText());
    expect(text).toBe(['a.txt', 'b.txt', 'c.txt'].map((f) => join(dir, f)).join('\r\n'));
  });
});

describe('dragging rows', () => {
  it('treats a press that moves less than the threshold as a click', async () => {
    const dir = folder(['dest']);
    await show([dir]);
    await row('a.txt').click();
    await row('b.txt').click({ modifiers: ['Control'] });
    const box = (await row('a.txt').boundingBox())!;
    await page.mouse.move(box.x + 40, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + 44, box.y + 13);
    await page.mouse.up();
    expect(await page.$$eval(`${pane0} .row[aria-selected="true"] .nm`, (els) => els.map((e) => e.textContent))).toEqual(['a.txt']);
    expect(await page.locator('.drag-ghost').count()).toBe(0);
    expect(ls(dir)).toEqual(['a.txt', 'b.txt', 'c.txt', 'dest']);
  });

  it('moves onto a folder on the same volume, copies with Ctrl, and copies across volumes unless Shift', async () => {
    const dir = folder(['dest', 'other']);
    await volumes(join(dir, 'other'));
    await show([dir]);
    await row('a.txt').click();
    await dragTo('a.txt', await middle(`${pane0} .row:has(.nm:text-is("dest"))`));
    await expect.poll(() => ls(join(dir, 'dest'))).toEqual(['a.txt']);
    expect(existsSync(join(dir, 'a.txt'))).toBe(false);
    await idle(page);

    await row('b.txt').click();
    await dragTo('b.txt', await middle(`${pane0} .row:has(.nm:text-is("dest"))`), 'Control');
    await expect.poll(() => ls(join(dir, 'dest'))).toEqual(['a.txt', 'b.txt']);
    expect(existsSync(join(dir, 'b.txt'))).toBe(true);

    // "other" stands for another volume: a plain drop copies, Shift moves.
    await row('c.txt').click();
    await dragTo('c.txt', await middle(`${pane0} .row:has(.nm:text-is("other"))`));
    await expect.poll(() => ls(join(dir, 'other'))).toEqual(['c.txt']);
    expect(existsSync(join(dir, 'c.txt'))).toBe(true);
    await row('b.txt').click();
    await dragTo('b.txt', await middle(`${pane0} .row:has(.nm:text-is("other"))`), 'Shift');
    await expect.poll(() => ls(join(dir, 'other'))).toEqual(['b.txt', 'c.txt']);
    expect(existsSync(join(dir, 'b.txt'))).toBe(false);
    await page.unroute('**/call/drives');
  });

  it('shows the verb and the target while dragging, and Escape ends the drag without a drop', async () => {
    const dir = folder(['dest']);
    await show([dir]);
    await row('a.txt').click();
    const box = (await row('a.txt').boundingBox())!;
    const to = await middle(`${pane0} .row:has(.nm:text-is("dest"))`);
    await page.mouse.move(box.x + 40, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 4 });
    expect(await page.locator('.drag-ghost').textContent()).toBe('Move a.txt to dest');
    expect(await page.locator(`${pane0} .row.drop-hover .nm`).textContent()).toBe('dest');
    await page.keyboard.press('Escape');
    expect(await page.locator('.drag-ghost').count()).toBe(0);
    expect(await page.locator('.drop-hover').count()).toBe(0);
    await page.mouse.up();
    await page.waitForTimeout(300);
    expect(ls(join(dir, 'dest'))).toEqual([]);
  });

  it('does nothing when dropped into its own folder, and duplicates there with Ctrl', async () => {
    const dir = folder(['dest']);
    // Two tabs, so the tab strip shows.
    await show([dir, rig.tree]);
    await row('a.txt').click();
    const empty = await page.locator(`${pane0} .list`).boundingBox();
    const below = { x: empty!.x + 200, y: empty!.y + empty!.height - 20 };
    await dragTo('a.txt', below);
    await dragTo('a.txt', await middle(`${pane0} .tab[aria-selected="true"]`));
    await page.waitForTimeout(300);
    expect(ls(dir)).toEqual(['a.txt', 'b.txt', 'c.txt', 'dest']);
    await dragTo('a.txt', below, 'Control');
    await expect.poll(() => ls(dir).length).toBe(5);
    // A folder dropped on itself does nothing.
    await row('dest').click();
    await dragTo('dest', await middle(`${pane0} .row:has(.nm:text-is("dest"))`));
    await page.waitForTimeout(300);
    expect(ls(join(dir, 'dest'))).toEqual([]);
  });

  it('drops on a breadcrumb and on a sidebar place', async () => {
    const dir = folder(['sub']);
    const sub = join(dir, 'sub');
    writeFileSync(join(sub, 'deep.txt'), 'd');
    await show([sub], { favorites: [join(dir)] });
    await row('deep.txt').click();
    await dragTo('deep.txt', await middle(`${pane0} .crumb[data-drop="${dir}"]`));
    await expect.poll(() => existsSync(join(dir, 'deep.txt'))).toBe(true);
    await idle(page);
    await show([dir], { favorites: [sub] });
    await row('a.txt').click();
    await dragTo('a.txt', await middle(`.side-item[data-drop="${sub}"]`));
    await expect.poll(() => existsSync(join(sub, 'a.txt'))).toBe(true);
    expect(existsSync(join(dir, 'a.txt'))).toBe(false);
  });
});
