// Helpers of the page's end-to-end tests: one `tessel serve` and one browser
// page per test file, a fixture tree of folders, and ways to restart the
// page with given settings and to wait for its loads.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, expect } from 'vitest';
import { launchChromium } from './browser';
import { makeFixture, PNG, serve, type Fixture, type Served } from './support';

export const SETTINGS_KEY = 'tesselpc.settings.v1';

export interface PageRig {
  fx: Fixture;
  tree: string; // the browsing fixture: folders and files below
  server: Served;
  browser: Browser;
  page: Page;
  close(): Promise<void>;
}

// tree/
//   Sub Folder/inner.txt, zeta/, empty/, file2.txt, file10.txt, File1.TXT,
//   dot.png, .hidden
export function makeTree(root: string): string {
  const tree = join(root, 'tree');
  mkdirSync(join(tree, 'Sub Folder'), { recursive: true });
  mkdirSync(join(tree, 'zeta'));
  mkdirSync(join(tree, 'empty'));
  writeFileSync(join(tree, 'Sub Folder', 'inner.txt'), 'inside');
  writeFileSync(join(tree, 'file2.txt'), 'x'.repeat(2000));
  writeFileSync(join(tree, 'file10.txt'), 'x'.repeat(10));
  writeFileSync(join(tree, 'File1.TXT'), 'x'.repeat(500));
  writeFileSync(join(tree, 'dot.png'), PNG);
  writeFileSync(join(tree, '.hidden'), 'h');
  return tree;
}

export async function startRig(): Promise<PageRig> {
  const fx = makeFixture();
  const tree = makeTree(fx.root);
  const server = await serve(['--port', '0'], fx.env);
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1300, height: 800 } });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('#app[data-ready="true"]');
  return {
    fx,
    tree,
    server,
    browser,
    page,
    close: async () => {
      await browser.close();
      await server.stop();
      fx.cleanup();
    },
  };
}

/**
 * The start-up of a test file: one rig for the whole file, handed to `ready`
 * once it runs (with whatever else the file prepares), closed after the file.
 */
export function usePageRig(ready: (rig: PageRig) => void | Promise<void>): void {
  let rig: PageRig | undefined;
  beforeAll(async () => {
    rig = await startRig();
    await ready(rig);
  });
  afterAll(async () => {
    await rig?.close();
  });
}

/** The row of a pane whose name is exactly `name`. */
export const rowOf = (page: Page, name: string, pane = 0) => page.locator(`.pane[data-pane="${pane}"] .row:has(.nm:text-is("${name}"))`);

/**
 * A second page of the rig's browser on a fake clock, open on the served
 * page: a test pauses the clock (`clock.pauseAt`) and moves it (`runFor`),
 * so what waits on the page's own timers, or must not happen in a while,
 * takes no real time. The caller closes it.
 */
export async function clockedPage(page: Page): Promise<Page> {
  const timed = await page.context().newPage();
  await timed.clock.install();
  await timed.goto(new URL(page.url()).origin + '/');
  await timed.waitForSelector('#app[data-ready="true"]');
  return timed;
}

/** Reloads the page on the given stored settings (none: a first start). */
export async function restart(page: Page, settings: Record<string, unknown> | null, query = ''): Promise<void> {
  await page.evaluate(
    ([key, text]) => {
      localStorage.clear();
      if (text !== null) localStorage.setItem(key, text);
    },
    [SETTINGS_KEY, settings === null ? null : JSON.stringify(settings)] as const,
  );
  const url = new URL(page.url());
  await page.goto(`${url.origin}/${query}`);
  await page.waitForSelector('#app[data-ready="true"]');
}

/** Settings that open the given folders, welcome already seen. */
export function at(paths: string[], extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    seenWelcome: true,
    panes: [{ tabs: paths.map((path) => ({ kind: 'dir', path })), active: 0 }],
    ...extra,
  };
}

/** Waits until no pane's list is loading (its list is busy meanwhile). */
export async function idle(page: Page): Promise<void> {
  await page.waitForFunction(() => document.querySelectorAll('.pane .list[aria-busy="true"]').length === 0);
}

/** The names of the drawn rows of a pane, in list order. */
export function rowNames(page: Page, pane = 0): Promise<string[]> {
  return page.$$eval(`.pane[data-pane="${pane}"] .row`, (els) =>
    els
      .map((e) => [Number((e as HTMLElement).dataset.i), e.querySelector('.nm')?.textContent ?? ''] as const)
      .sort((a, b) => a[0] - b[0])
      .map(([, n]) => n),
  );
}

/** The stored settings record. */
export function stored(page: Page): Promise<any> {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), SETTINGS_KEY);
}

/** Where a command runs: a pane (default: the active one) and a menu's folder. */
export interface Where {
  pane?: number;
  target?: string;
}

/**
 * Runs an entry of the page's command registry as its button would, with
 * the pane and menu folder given; false when it did not run (unknown or not
 * enabled now).
 */
export function runCommand(page: Page, id: string, where: Where = {}): Promise<boolean> {
  return page.evaluate(([i, w]) => (window as any).tessel.commands.run(i, w), [id, where] as const);
}

/** Opens a folder in a pane (default: the active one) and waits for its load. */
export async function openFolder(page: Page, path: string, pane?: number): Promise<void> {
  expect(await runCommand(page, 'folder.open', { pane, target: path })).toBe(true);
  await idle(page);
}

/** The path shown by the pane (its active tab), or the kind of place it shows. */
export async function shown(page: Page, pane = 0): Promise<string> {
  const bar = page.locator(`.pane[data-pane="${pane}"] .pathbar`);
  const kind = await bar.getAttribute('data-kind');
  return kind === 'dir' ? ((await bar.getAttribute('data-path')) ?? '') : (kind ?? '');
}
