// Helpers of the page's end-to-end tests: one `tessel serve` and one browser
// page per test file, a fixture tree of folders, and ways to restart the
// page with given settings and to wait for its loads.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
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

/** Waits until no pane's active tab is loading. */
export async function idle(page: Page): Promise<void> {
  await page.waitForFunction(() => {
    const t = (window as any).tessel;
    return t.page.panes.every((p: any) => !p.tabs[p.active].loading);
  });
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

/** Runs one of the page's actions (window.tessel.actions) by name. */
export function act(page: Page, name: string, ...args: unknown[]): Promise<unknown> {
  return page.evaluate(
    ([n, a]) => {
      const t = (window as any).tessel;
      const fixed = (a as unknown[]).map((v) => (v === '$pane0' ? t.page.panes[0] : v === '$pane1' ? t.page.panes[1] : v));
      const r = t.actions[n as string](...fixed);
      return r instanceof Promise ? r.then(() => null) : null;
    },
    [name, args] as const,
  );
}

/** The path shown by the pane's active tab (or its kind). */
export function shown(page: Page, pane = 0): Promise<string> {
  return page.evaluate((i) => {
    const p = (window as any).tessel.page.panes[i];
    const loc = p.tabs[p.active].loc;
    return loc.kind === 'dir' ? loc.path : loc.kind;
  }, pane);
}
