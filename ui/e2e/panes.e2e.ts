// Panes, tabs and navigation in Chromium against `tessel serve`.
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, openFolder, restart, rowNames, runCommand, shown, stored, usePageRig, type PageRig } from './page_harness';

let rig: PageRig;
let page: Page;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
});

const pane0 = '.pane[data-pane="0"]';
const row = (name: string) => page.locator(`${pane0} .row`, { has: page.locator('.nm', { hasText: new RegExp(`^${name}$`) }) });
const button = (title: string) => page.locator(`${pane0} button[title="${title}"]`);

describe('navigation and history', () => {
  it('opens a folder, goes up onto the folder just left, back and forward', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    expect(await button('Back (Alt+←)').isDisabled()).toBe(true);
    await row('Sub Folder').dblclick();
    await idle(page);
    expect(await shown(page)).toBe(join(rig.tree, 'Sub Folder'));
    expect(await rowNames(page)).toEqual(['inner.txt']);
    expect(await page.textContent(`${pane0} .crumb.last`)).toBe('Sub Folder');
    await button('Up (Backspace)').click();
    await idle(page);
    expect(await shown(page)).toBe(rig.tree);
    expect(await row('Sub Folder').getAttribute('class')).toContain('focus');
    await button('Back (Alt+←)').click();
    await idle(page);
    expect(await shown(page)).toBe(join(rig.tree, 'Sub Folder'));
    await button('Forward (Alt+→)').click();
    await idle(page);
    expect(await shown(page)).toBe(rig.tree);
    // A new navigation empties Forward.
    await button('Back (Alt+←)').click();
    await idle(page);
    expect(await button('Forward (Alt+→)').isEnabled()).toBe(true);
    await openFolder(page, join(rig.tree, 'zeta'));
    expect(await button('Forward (Alt+→)').isDisabled()).toBe(true);
    expect((await stored(page)).recent.slice(0, 3)).toEqual([join(rig.tree, 'zeta'), join(rig.tree, 'Sub Folder'), rig.tree]);
  });

  it('keeps at most 12 recent folders, each once', async () => {
    await restart(page, at([rig.tree]));
    // Only folders that opened count, so each one is there.
    for (let i = 0; i < 14; i++) mkdirSync(join(rig.fx.root, 'recents', `x${i}`), { recursive: true });
    for (let i = 0; i < 14; i++) {
      await openFolder(page, join(rig.tree, 'zeta'));
      await openFolder(page, join(rig.fx.root, 'recents', `x${i}`));
    }
    await openFolder(page, rig.tree + '/');
    const recent: string[] = (await stored(page)).recent;
    expect(recent).toHaveLength(12);
    expect(recent[0]).toBe(rig.tree);
    expect(recent.filter((p) => p === join(rig.tree, 'zeta'))).toHaveLength(1);
  });

  it('goes up from "/" to "This PC", where Up is disabled', async () => {
    await restart(page, at(['/']));
    await button('Up (Backspace)').click();
    await idle(page);
    expect(await shown(page)).toBe('pc');
    expect(await button('Up (Backspace)').isDisabled()).toBe(true);
    await page.click(`${pane0} .crumb.pc`);
    await idle(page);
    // Two steps back: "This PC", then "/".
    await button('Back (Alt+←)').click();
    await idle(page);
    expect(await shown(page)).toBe('pc');
    await button('Back (Alt+←)').click();
    await idle(page);
    expect(await shown(page)).toBe('/');
    expect(await button('Back (Alt+←)').isDisabled()).toBe(true);
  });

  it('shows a failed load with its message and "Try again"', async () => {
    const late = join(rig.fx.root, 'late');
    rmSync(late, { recursive: true, force: true });
    await restart(page, at([late]));
    await idle(page);
    const panel = page.locator(`${pane0} .empty`);
    const message = await panel.locator('p').textContent();
    const direct = await page.evaluate((p) => (window as any).tessel.backend.listDir(p, false).catch((e: string) => e), late);
    expect(message).toBe(direct);
    expect(await page.textContent(`${pane0} .info`)).toBe('');
    mkdirSync(late);
    await panel.getByRole('button', { name: 'Try again' }).click();
    await expect.poll(() => page.textContent(`${pane0} .empty p`)).toBe('This folder is empty.');
    expect(await page.textContent(`${pane0} .info`)).toBe('0 items');
  });
});

describe('tabs', () => {
  it('opens, switches with wrap-around and closes tabs', async () => {
    await restart(page, at([rig.tree], { advanced: true, dual: true }));
    await idle(page);
    const tabs = page.locator(`${pane0} .tab`);
    expect(await tabs.count()).toBe(1);
    expect(await page.locator(`${pane0} .tab-close`).count()).toBe(0);
    await page.click(`${pane0} button[title="New tab (Ctrl+T)"]`);
    await openFolder(page, join(rig.tree, 'zeta'));
    expect(await tabs.count()).toBe(2);
    expect(await page.locator(`${pane0} .tab-close`).count()).toBe(2);
    expect(await page.textContent(`${pane0} .tab.on .label`)).toBe('zeta');
    await runCommand(page, 'tab.next', { pane: 0 }); // one past the end: the first
    expect(await page.textContent(`${pane0} .tab.on .label`)).toBe('tree');
    await runCommand(page, 'tab.previous', { pane: 0 }); // before the first: the last
    expect(await page.textContent(`${pane0} .tab.on .label`)).toBe('zeta');
    // Closing the active last tab activates the one before it.
    await page.click(`${pane0} .tab.on .tab-close`);
    expect(await tabs.count()).toBe(1);
    expect(await shown(page)).toBe(rig.tree);
    expect(await page.locator(`${pane0} .tab-close`).count()).toBe(0);
    // The last tab stays.
    expect(await runCommand(page, 'tab.close', { pane: 0 })).toBe(false);
    expect(await tabs.count()).toBe(1);
    expect((await stored(page)).panes[0].tabs).toEqual([{ kind: 'dir', path: rig.tree }]);
  });

  it('loads a restored tab when closing another makes it active', async () => {
    await restart(page, at([rig.tree, join(rig.tree, 'Sub Folder')], { advanced: true, dual: true }));
    await idle(page);
    await page.click(`${pane0} .tab.on .tab-close`);
    await idle(page);
    expect(await rowNames(page)).toEqual(['inner.txt']);
  });
});

describe('typed paths', () => {
  const typePath = async (text: string) => {
    await page.locator(`${pane0} .crumbs`).click({ position: { x: (await page.locator(`${pane0} .crumbs`).boundingBox())!.width - 12, y: 10 } });
    const field = page.getByRole('combobox', { name: 'Path' });
    expect(await field.inputValue()).toBe(await shown(page));
    await field.fill(text);
    await field.press('Enter');
  };

  it('opens a quoted path with a trailing separator', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await typePath(`"${rig.tree}/Sub Folder/"`);
    await expect.poll(() => shown(page)).toBe(join(rig.tree, 'Sub Folder'));
  });

  it('opens a file\'s folder and selects the file', async () => {
    await restart(page, at([join(rig.tree, 'zeta')]));
    await idle(page);
    await typePath(join(rig.tree, 'file10.txt'));
    await expect.poll(() => shown(page)).toBe(rig.tree);
    await expect.poll(async () => (await row('file10.txt').getAttribute('class')) ?? '').toContain('sel');
  });

  it('reports a path that cannot be looked up and keeps the breadcrumbs', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await typePath(join(rig.tree, 'nothing here'));
    await expect.poll(() => page.locator('.notice.error').count()).toBe(1);
    expect(await shown(page)).toBe(rig.tree);
    expect(await page.isVisible(`${pane0} .crumbs`)).toBe(true);
  });

  it('does nothing for the current folder and Escape cancels', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    await typePath(rig.tree + '/');
    expect(await button('Back (Alt+←)').isDisabled()).toBe(true);
    await page.locator(`${pane0} .crumbs`).click({ position: { x: (await page.locator(`${pane0} .crumbs`).boundingBox())!.width - 12, y: 10 } });
    await page.keyboard.type('/elsewhere');
    await page.keyboard.press('Escape');
    expect(await page.isVisible(`${pane0} .crumbs`)).toBe(true);
    expect(await shown(page)).toBe(rig.tree);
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

describe('typed paths at home', () => {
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
      await expect.poll(() => shown(page)).toBe(want);
    }
  });
});
