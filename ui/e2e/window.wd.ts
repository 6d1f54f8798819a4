// The real desktop window under Xvfb, driven by WebKitWebDriver.
import { execFileSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, runTessel, TESSEL, type Fixture } from './support';
import { closeWindow, openWindow, PAGE_READY, type Driver, type Session } from './webdriver';

let fx: Fixture;
let driver: Driver;
let s: Session;


beforeAll(async () => {
  fx = makeFixture();
  fx.env.TESSEL_TEST_PICK_FOLDER = fx.folder;
  ({ driver, s } = await openWindow(fx.env, fx.folder));
});

afterAll(async () => {
  await closeWindow(driver, s);
  fx?.cleanup();
});

describe('the desktop window', () => {
  it('shows the launch folder in the first pane, the window titled after it', async () => {
    // Inside the window the title is the active tab's title and " - Tessel".
    expect(await s.send('GET', '/title')).toBe('fixture folder - Tessel');
    expect(await s.execute("return document.getElementById('app').dataset.transport")).toBe('desktop');
    const rows = await s.execute(
      "return [...document.querySelectorAll('.pane[data-pane=\"0\"] .row .nm')].map(e => e.textContent)",
    );
    expect(rows).toEqual(['Sub Folder', 'dot.png', 'notes.txt', 'page.html']);
  });

  it('opens at 1320×820, centred, and cannot be made smaller than 760×480', async () => {
    const rect = await s.send('GET', '/window/rect');
    expect([rect.width, rect.height]).toEqual([1320, 820]);
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { env: fx.env }).toString();
    expect(tree).toMatch(/"fixture folder - Tessel": \("tessel" "Tessel"\)\s+1320x820\+300\+130/);
    await s.send('POST', '/window/rect', { width: 500, height: 300 });
    await new Promise((r) => setTimeout(r, 300));
    const small = await s.send('GET', '/window/rect');
    expect(small.width).toBeGreaterThanOrEqual(760);
    expect(small.height).toBeGreaterThanOrEqual(480);
    await s.send('POST', '/window/rect', { width: 1320, height: 820 });
  });

  it('answers commands through the bridge, failures as plain text', async () => {
    const names = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.tessel.backend.listDir(arguments[0], false).then(r => done(r.map(e => e.name).sort()), e => done('error: ' + e));`,
      [fx.folder],
    );
    expect(names).toEqual(['Sub Folder', 'dot.png', 'notes.txt', 'page.html']);
    const err = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.tessel.callBackend('no_such_command', {}).then(() => done('resolved'), e => done(typeof e + ':' + e));`,
    );
    expect(err).toBe('string:command no_such_command not handled');
  });

  it('delivers backend events', async () => {
    const payload = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.tessel.onBackendEvent('job', done);
       window.tessel.callBackend('test_emit', { channel: 'job', payload: '{"id":4,"state":"done"}' });`,
    );
    expect(payload).toEqual({ id: 4, state: 'done' });
  });

  it('loads local files through asset: and answers the folder picker', async () => {
    const result = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       const img = new Image();
       img.onload = async () => {
         const res = await fetch(window.tessel.assetUrl(arguments[1]), { headers: { Range: 'bytes=7-11' } });
         done({ width: img.naturalWidth, status: res.status, text: await res.text(),
                picked: await window.tessel.pickFolder('Choose a folder') });
       };
       img.onerror = () => done('image failed');
       img.src = window.tessel.assetUrl(arguments[0]);`,
      [join(fx.folder, 'dot.png'), join(fx.folder, 'notes.txt')],
    );
    expect(result).toEqual({ width: 1, status: 206, text: 'range', picked: fx.folder });
  });

  it('serves audio and video over the loopback route, key in the path', async () => {
    const base: string = await s.execute('return window.__tesselConfig.mediaBase');
    expect(base).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{64}$/);
    const song = join(fx.folder, 'song.mp3');
    writeFileSync(song, Buffer.alloc(1000, 7));
    const url = base + song.split('/').map(encodeURIComponent).join('/');
    expect(await s.execute('return window.tessel.assetUrl(arguments[0])', [song])).toBe(url);
    const part = await fetch(url, { headers: { Range: 'bytes=0-' } });
    expect(part.status).toBe(206);
    expect(part.headers.get('content-range')).toBe('bytes 0-999/1000');
    expect(part.headers.get('content-type')).toBe('audio/mpeg');
    expect(part.headers.get('content-security-policy')).toBe(
      "sandbox; default-src 'none'; img-src 'self' data:; media-src 'self' data:; style-src 'unsafe-inline'",
    );
    expect((await part.arrayBuffer()).byteLength).toBe(1000);
    const wrongKey = url.replace(/\/[0-9a-f]{64}\//, '/' + '0'.repeat(64) + '/');
    expect((await fetch(wrongKey)).status).toBe(403);
  });

  it('follows the page title and writes the clipboard', async () => {
    await s.execute("document.title = 'Documents - Tessel'");
    await new Promise((r) => setTimeout(r, 300));
    const tree = execFileSync('xwininfo', ['-root', '-tree'], { env: fx.env }).toString();
    expect(tree).toContain('"Documents - Tessel"');
    await s.execute("document.title = 'Tessel'");
    const copied = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       navigator.clipboard.writeText('/tmp/copied path').then(() => done('ok'), (e) => done(String(e)));`,
    );
    expect(copied).toBe('ok');
  });

  it('never leaves its own page', async () => {
    // A page that does answer: the media route's view of a text file.
    await s.execute(
      "location.href = window.__tesselConfig.mediaBase + arguments[0].split('/').map(encodeURIComponent).join('/')",
      [join(fx.folder, 'notes.txt')],
    );
    await new Promise((r) => setTimeout(r, 500));
    expect(await s.execute('return location.href')).toBe('app://tessel/index.html');
  });

  it('refuses an inline script by its content security policy', async () => {
    const ran = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       let refused = false;
       document.addEventListener('securitypolicyviolation', () => (refused = true));
       const el = document.createElement('script');
       el.textContent = 'window.__inlineRan = true';
       document.body.append(el);
       setTimeout(() => done({ ran: window.__inlineRan === true, refused }), 300);`,
    );
    expect(ran).toEqual({ ran: false, refused: true });
  });

  it('keeps localStorage across a restart', async () => {
    await s.execute("localStorage.setItem('tesselpc.settings.v1', '{\"zoom\":1.2}')");
    await s.send('DELETE', '/window');
    await s.close().catch(() => {});
    s = await driver.session(TESSEL, [fx.folder]);
    await s.waitFor(PAGE_READY);
    expect(await s.execute("return localStorage.getItem('tesselpc.settings.v1')")).toBe('{"zoom":1.2}');
    // Kept in the per-user data folder named after the application.
    expect(readdirSync(join(fx.env.XDG_DATA_HOME!, 'com.quorvane.tesselpc')).length).toBeGreaterThan(0);
  });
});

describe('without a display', () => {
  it('says "error while running Tessel" and fails', async () => {
    const env = { ...fx.env, DISPLAY: undefined, WAYLAND_DISPLAY: undefined };
    const run = await runTessel([fx.folder], env);
    expect(run.code).toBe(1);
    expect(run.stderr).toContain('error while running Tessel');
  });
});
