// The page's frame in Chromium against `tessel serve`: first start, stored
// settings, Simple and Advanced mode, zoom.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { at, idle, openFolder, restart, rowOf, runCommand, shown, stored, usePageRig, type PageRig } from './page_harness';

const activePaneIndex = () => page.locator('.pane.active').getAttribute('data-pane');
const rootFontSize = () => page.evaluate(() => getComputedStyle(document.documentElement).fontSize);

let rig: PageRig;
let page: Page;

usePageRig(async (started) => {
  rig = started;
  page = rig.page;
});

describe('first start', () => {
  it('uses the defaults, opens home and Downloads, and shows the welcome dialog until Escape', async () => {
    // The demo backend answers places; `tessel serve` may not yet.
    await restart(page, null, '?demo');
    expect(await page.getAttribute('#app', 'data-transport')).toBe('demo');
    const dialog = page.getByRole('dialog', { name: 'Tessel' });
    await expect.poll(() => dialog.isVisible()).toBe(true);
    expect(await dialog.textContent()).toContain('Welcome to Tessel for Linux');
    expect(await shown(page, 0)).toBe('/home/demo');
    expect(await shown(page, 1)).toBe('/home/demo/Downloads');
    expect(await page.isHidden('.pane[data-pane="1"]')).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);
    const s = await stored(page);
    expect(s).toMatchObject({ seenWelcome: true, advanced: false, dual: false, zoom: 1, view: 'details', openMode: 'smart' });
    expect(s.savedFilters).toHaveLength(5);
    expect(s.panes[0].tabs).toEqual([{ kind: 'dir', path: '/home/demo' }]);
    // Seen once: a reload shows no dialog.
    await page.reload();
    await page.waitForSelector('#app[data-ready="true"]');
    await page.waitForTimeout(200);
    expect(await dialog.count()).toBe(0);
  });

  it('"Start in Advanced" closes the dialog and turns Advanced on', async () => {
    await restart(page, null, '?demo');
    await page.getByRole('button', { name: 'Start in Advanced' }).click();
    await expect.poll(() => page.evaluate(() => document.body.classList.contains('advanced'))).toBe(true);
    expect(await stored(page)).toMatchObject({ seenWelcome: true, advanced: true, dual: true });
  });

  it('without places falls back to "This PC" tabs', async () => {
    // The places command cannot be made to fail for real, so its answer is
    // replaced by a failure for this start only.
    await page.route('**/call/places', (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'no places' }) }),
    );
    try {
      await restart(page, { seenWelcome: true });
      expect(await shown(page, 0)).toBe('pc');
      expect(await shown(page, 1)).toBe('pc');
    } finally {
      await page.unroute('**/call/places');
    }
  });
});

describe('stored settings', () => {
  it('keeps defaults for missing fields and ignores malformed text', async () => {
    await restart(page, { seenWelcome: true, favorites: ['/x'], extra: 7 });
    // The next save writes the defaults beside what was kept.
    await runCommand(page, 'view.hidden');
    await runCommand(page, 'view.hidden');
    expect(await stored(page)).toMatchObject({ favorites: ['/x'], extra: 7, zoom: 1, preview: true });
    expect(await page.locator('.preview').isVisible()).toBe(true);
    await page.evaluate(() => localStorage.setItem('tesselpc.settings.v1', '{not json'));
    await page.reload();
    await page.waitForSelector('#app[data-ready="true"]');
    expect(await rootFontSize()).toBe('14px');
    await page.keyboard.press('Escape');
  });

  it('restores panes: empty snapshot is "This PC", the active index is clamped, activePane needs dual', async () => {
    await restart(page, {
      seenWelcome: true,
      panes: [
        { tabs: [{ kind: 'dir', path: rig.tree }, { kind: 'dir', path: `${rig.tree}/zeta` }], active: 9 },
        { tabs: [], active: 0 },
      ],
      activePane: 1,
      dual: false,
    });
    expect(await activePaneIndex()).toBe('0');
    expect(await page.locator('.pane[data-pane="0"] .tab').evaluateAll((els) => els.map((e) => e.getAttribute('aria-selected')))).toEqual(['false', 'true']);
    expect(await shown(page, 1)).toBe('pc');
    expect(await shown(page, 0)).toBe(`${rig.tree}/zeta`);
  });

  it('saves a search or archive tab as the oldest folder behind it, or "This PC"', async () => {
    const arch = join(rig.fx.root, 'arch');
    mkdirSync(arch, { recursive: true });
    writeFileSync(join(arch, 'a.zip'), 'not really an archive');
    await restart(page, at([rig.tree]));
    await idle(page);
    await openFolder(page, `${rig.tree}/zeta`);
    await page.fill('input.search-box', '*.txt');
    await page.press('input.search-box', 'Enter');
    await expect.poll(() => shown(page)).toBe('search');
    await expect.poll(async () => (await stored(page)).panes[0].tabs).toEqual([{ kind: 'dir', path: rig.tree }]);
    // A new tab on an archive has no folder behind it.
    await openFolder(page, arch);
    await rowOf(page, 'a.zip').dblclick();
    await expect.poll(() => shown(page)).toBe('archive');
    await runCommand(page, 'tab.new');
    await expect.poll(async () => (await stored(page)).panes[0].tabs[1]).toEqual({ kind: 'pc' });
  });

  it('restores mode, view and tabs after a reload', async () => {
    await restart(page, at([rig.tree, `${rig.tree}/zeta`], { advanced: true, dual: true, view: 'grid' }));
    await idle(page);
    expect(await page.evaluate(() => document.body.classList.contains('advanced'))).toBe(true);
    expect(await page.isVisible('.pane[data-pane="1"]')).toBe(true);
    expect(await page.locator('.pane[data-pane="0"] .tab').count()).toBe(2);
    expect(await page.locator('.pane[data-pane="0"] .row.tile').count()).toBeGreaterThan(0);
  });
});

describe('modes and zoom', () => {
  it('switches Simple and Advanced with the switch, with notices', async () => {
    await restart(page, at([rig.tree]));
    await idle(page);
    expect(await page.isHidden('.pane[data-pane="1"]')).toBe(true);
    expect(await page.isHidden('.pane[data-pane="0"] .tabstrip')).toBe(true);
    await page.locator('.mode-switch').getByText('Advanced', { exact: true }).click();
    await expect.poll(() => page.isVisible('.pane[data-pane="1"]')).toBe(true);
    expect(await page.textContent('.notices')).toContain('Advanced: dual panes, tabs, F-keys and a command line. F10 goes back to Simple.');
    expect(await page.isVisible('.pane[data-pane="0"] .tabstrip')).toBe(true);
    expect(await page.isVisible('.pane[data-pane="0"] input[aria-label="Quick filter"]')).toBe(true);
    // Leaving Advanced while the second pane is active activates the first.
    await page.click('.pane[data-pane="1"] .list');
    expect(await activePaneIndex()).toBe('1');
    await page.locator('.mode-switch').getByText('Advanced', { exact: true }).click();
    await expect.poll(() => page.isHidden('.pane[data-pane="1"]')).toBe(true);
    expect(await activePaneIndex()).toBe('0');
    expect(await page.textContent('.notices')).toContain('Simple mode. F10 brings Advanced back.');
    expect(await stored(page)).toMatchObject({ advanced: false, dual: false, activePane: 0 });
  });

  it('zooms in exact steps between 0.8 and 1.6, and back to 1', async () => {
    await restart(page, at([rig.tree]));
    const zoom = async () => (await stored(page)).zoom;
    const seen: number[] = [];
    for (let i = 0; i < 8; i++) {
      await runCommand(page, 'view.zoomIn');
      seen.push(await zoom());
    }
    expect(seen).toEqual([1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.6, 1.6]);
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).fontSize)).toBe('22.4px');
    for (let i = 0; i < 12; i++) await runCommand(page, 'view.zoomOut');
    expect(await zoom()).toBe(0.8);
    expect((await stored(page)).zoom).toBe(0.8);
    await runCommand(page, 'view.zoomReset');
    expect(await zoom()).toBe(1);
  });
});
