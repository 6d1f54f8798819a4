// The page's compact listings over `tessel serve`: the page asks for them,
// the transport expands them into exactly the records of the plain answer,
// and a call that does not ask is answered in the plain JSON as before.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './browser';
import { makeOddFolder } from './odd_folder';
import { makeFixture, serve, type Fixture, type Served } from './support';

let fx: Fixture;
let server: Served;
let browser: Browser;
let page: Page;
let odd: string;

beforeAll(async () => {
  fx = makeFixture();
  odd = makeOddFolder(fx.root);
  server = await serve(['--port', '0', fx.folder], fx.env);
  browser = await launchChromium();
  page = await (await browser.newContext()).newPage();
  await page.goto(server.url);
  await page.waitForSelector('#app[data-ready="true"]');
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  fx?.cleanup();
});

// One call from the page with the headers given; answers the response text.
async function post(command: string, args: unknown, wire: string | null): Promise<string> {
  return (await postWithType(command, args, wire)).text;
}

function postWithType(command: string, args: unknown, wire: string | null): Promise<{ text: string; type: string | null }> {
  return page.evaluate(
    async ([command, args, wire]) => {
      const headers: Record<string, string> = {
        'Content-Type': 'application/json',
        'X-Tessel-Secret': sessionStorage.getItem('tessel.serve.secret')!,
      };
      if (wire !== null) headers['X-Tessel-Wire'] = wire;
      const res = await fetch(`/call/${command}`, { method: 'POST', headers, body: JSON.stringify(args) });
      return { type: res.headers.get('Content-Type'), text: await res.text() };
    },
    [command, args, wire] as const,
  );
}

describe('compact listings over tessel serve', () => {
  it('expand into exactly the plain records, odd names, links and non-UTF-8 names included', async () => {
    for (const hidden of [true, false]) {
      const plain = JSON.parse(await post('list_dir', { path: odd, hidden }, null)).ok;
      const compact = JSON.parse(await post('list_dir', { path: odd, hidden }, 'columns')).ok;
      expect(Array.isArray(plain)).toBe(true);
      expect(Array.isArray(compact)).toBe(false);
      const expanded = await page.evaluate(([path, hidden]) => window.tessel.backend.listDir(path, hidden), [odd, hidden] as const);
      expect(expanded).toStrictEqual(plain);
      // Same order, and the record's fields in the plain order.
      expect(expanded.map((e: any) => Object.keys(e))).toStrictEqual(plain.map((e: any) => Object.keys(e)));
    }
    const names = await page.evaluate((path) => window.tessel.backend.listDir(path, true), odd);
    expect(names.map((e: any) => e.name)).toEqual(expect.arrayContaining(['caf\udce9.TXT', '\udc80A', 'line\nbreak', '.hidden']));
    expect(names.find((e: any) => e.name === 'broken link')).toMatchObject({ is_link: true, broken_link: true });
  });

  it('come in parts when large, one answer per line, and only when the page asked for them', async () => {
    const big = join(fx.root, 'many');
    mkdirSync(big);
    for (let i = 0; i < 20000; i++) writeFileSync(join(big, `${i % 7 ? 'name' : '.hidden'} ${i}.txt`), '');
    const plain = await postWithType('list_dir', { path: big, hidden: true }, null);
    const compact = await postWithType('list_dir', { path: big, hidden: true }, 'columns');
    expect(plain.type).toMatch(/^application\/json/);
    expect(compact.type).toMatch(/^application\/x-ndjson/);
    // Parts of 16,384 entries, the last one the answer itself.
    const lines = compact.text.split('\n');
    expect(lines).toHaveLength(2);
    expect(lines.map((l) => JSON.parse(l).ok.names.length)).toEqual([16384, 3616]);
    const expanded = await page.evaluate((path) => window.tessel.backend.listDir(path, true), big);
    expect(expanded).toStrictEqual(JSON.parse(plain.text).ok);
    expect(expanded).toHaveLength(20000);
  });

  it('leave every other answer plain: another command, an unknown form, an empty folder and a failure', async () => {
    expect(await post('stat', { path: odd }, 'columns')).toBe(await post('stat', { path: odd }, null));
    expect(await post('list_dir', { path: odd, hidden: true }, 'rows')).toBe(await post('list_dir', { path: odd, hidden: true }, null));
    const empty = await page.evaluate((path) => window.tessel.backend.listDir(path, true), `${fx.folder}/Sub Folder`);
    expect(empty).toEqual([]);
    const missing = `${odd}/no such folder`;
    expect(await post('list_dir', { path: missing, hidden: true }, 'columns')).toBe(
      await post('list_dir', { path: missing, hidden: true }, null),
    );
    const failure = await page.evaluate((path) => window.tessel.backend.listDir(path, true).catch((e) => `rejected: ${e}`), missing);
    expect(failure).toMatch(/^rejected: /);
  });
});
