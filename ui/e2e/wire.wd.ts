// The window's bridge carries the page's listings in the compact form: the
// transport expands them into exactly the records of the plain answer,
// which a call without the form's marker still gets.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeOddFolder } from './odd_folder';
import { makeFixture, TESSEL, type Fixture } from './support';
import { Driver, type Session } from './webdriver';

let fx: Fixture;
let driver: Driver;
let s: Session;
let odd: string;

beforeAll(async () => {
  fx = makeFixture();
  odd = makeOddFolder(fx.root);
  delete fx.env.DBUS_SESSION_BUS_ADDRESS;
  driver = await Driver.start(fx.env);
  s = await driver.session(TESSEL, [fx.folder]);
  await s.waitFor("return document.getElementById('app')?.dataset.ready === 'true'");
});

afterAll(async () => {
  await s?.close().catch(() => {});
  await driver?.stop();
  fx?.cleanup();
});

// The listing through the page's transport and through the bare bridge
// (no marker, so plain JSON), each as JSON text (stray bytes escaped), with
// the bridge's own answers for the compact and the plain call.
async function both(path: string, hidden: boolean): Promise<{ page: string; plain: string; compactIsArray: boolean; plainIsArray: boolean }> {
  return s.executeAsync(
    `const [path, hidden, done] = arguments;
     const bridge = window.webkit.messageHandlers.tessel;
     const args = JSON.stringify({ path, hidden });
     Promise.all([
       window.tessel.commands.listDir(path, hidden),
       bridge.postMessage(['list_dir', args]).then(JSON.parse),
       bridge.postMessage(['list_dir', args, 'columns']).then(JSON.parse),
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
       Promise.all([why(window.tessel.commands.listDir(path, true)),
                    why(bridge.postMessage(['list_dir', JSON.stringify({ path, hidden: true })]))]).then(done);`,
      [missing],
    );
    expect(got[0]).not.toBe('answered');
    expect(got[0]).toBe(got[1]);
  });
});
