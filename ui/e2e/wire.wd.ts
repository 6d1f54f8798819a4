// The window's bridge carries the page's listings in the compact form, a
// long one in parts: the transport expands them into exactly the records of
// the plain answer,
// which a plain list_dir call still gets. Answers of megabytes leave the
// window working.
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeOddFolder } from './odd_folder';
import { makeFixture, type Fixture } from './support';
import { closeWindow, openWindow, type Driver, type Session } from './webdriver';
import { makeFlatFolder } from './data_maker.mjs';

let fx: Fixture;
let driver: Driver;
let s: Session;
let odd: string;

beforeAll(async () => {
  fx = makeFixture();
  odd = makeOddFolder(fx.root);
  ({ driver, s } = await openWindow(fx.env, fx.folder));
});

afterAll(async () => {
  await closeWindow(driver, s);
  fx?.cleanup();
});

// The listing through the page's transport and through the bare bridge
// (list_dir itself, so plain JSON), each as JSON text (stray bytes escaped), with
// the bridge's own answers for the compact and the plain call.
async function both(path: string, hidden: boolean): Promise<{ page: string; plain: string; compactIsArray: boolean; plainIsArray: boolean }> {
  return s.executeAsync(
    `const [path, hidden, done] = arguments;
     const bridge = window.webkit.messageHandlers.tessel;
     const args = JSON.stringify({ path, hidden });
     Promise.all([
       window.tessel.backend.listDir(path, hidden),
       bridge.postMessage(['list_dir', args]).then(JSON.parse),
       bridge.postMessage(['list_dir_columns', args]).then(JSON.parse),
     ]).then(([page, plain, compact]) => done({
       page: JSON.stringify(page), plain: JSON.stringify(plain),
       compactIsArray: Array.isArray(compact), plainIsArray: Array.isArray(plain),
     }), (e) => done({ page: 'error: ' + e, plain: '' }));`,
    [path, hidden],
  );
}

describe('compact listings through the window bridge', () => {
  it('expand into exactly the plain records, odd names, links and non-UTF-8 names included', async () => {
    for (const hidden of [true, false]) {
      const got = await both(odd, hidden);
      expect(got.plainIsArray).toBe(true);
      expect(got.compactIsArray).toBe(false);
      expect(got.page).toBe(got.plain);
    }
    const all = JSON.parse((await both(odd, true)).plain);
    expect(all.map((e: { name: string }) => e.name)).toEqual(expect.arrayContaining(['caf\udce9.TXT', '\udc80A', 'line\nbreak', '.hidden', 'broken link']));
  });

  it('answer a failing listing with its message either way', async () => {
    const missing = `${odd}/no such folder`;
    const got = await s.executeAsync(
      `const [path, done] = arguments;
       const bridge = window.webkit.messageHandlers.tessel;
       const why = (p) => p.then(() => 'answered', (e) => String(e && e.message || e));
       Promise.all([why(window.tessel.backend.listDir(path, true)),
                    why(bridge.postMessage(['list_dir', JSON.stringify({ path, hidden: true })]))]).then(done);`,
      [missing],
    );
    expect(got[0]).not.toBe('answered');
    expect(got[0]).toBe(got[1]);
  });

  it('takes answers of megabytes and goes on working', async () => {
    // Once, replies of a few megabytes crashed the window's process when
    // they were freed.
    const big = makeFlatFolder(join(fx.root, 'big'), { files: 17000, name: (i) => `entry number ${i}.txt` });
    const sizes = await s.executeAsync(
      `const [path, done] = arguments;
       const bridge = window.webkit.messageHandlers.tessel;
       const args = JSON.stringify({ path, hidden: false });
       (async () => {
         const out = [];
         for (let i = 0; i < 3; i++) out.push(String(await bridge.postMessage(['list_dir', args])).length);
         return out;
       })().then(done, (e) => done(['error: ' + e]));`,
      [big],
    );
    expect(sizes.every((n: number) => n > 2000000)).toBe(true);
    // The page takes a listing this long in parts, put together in order.
    const inParts = await both(big, false);
    expect(inParts.page).toBe(inParts.plain);
    // The replies are freed when the window's process collects its garbage,
    // a moment later.
    for (let round = 0; round < 3; round++) {
      await new Promise((r) => setTimeout(r, 1500));
      const shown = await s.executeAsync(
        `const [path, done] = arguments;
         const bar = document.querySelector('.pane.active .pathbar');
         const list = document.querySelector('.pane.active .list');
         const opened = (p) =>
           new Promise((resolve) => {
             window.tessel.commands.run('folder.open', { target: p });
             const look = () => (bar.dataset.path === p && list.getAttribute('aria-busy') === 'false' ? resolve() : setTimeout(look, 50));
             look();
           });
         (async () => {
           await opened('/');
           await opened(path);
           return document.querySelector('.pane.active .info').textContent;
         })().then(done, (e) => done('error: ' + e));`,
        [big],
      );
      expect(shown).toBe('17,000 items');
    }
    const after = await s.executeAsync(
      `const [path, done] = arguments;
       window.tessel.backend.listDir(path, false).then((rows) => done(rows.length), (e) => done('error: ' + e));`,
      [big],
    );
    expect(after).toBe(17000);
  });
});
