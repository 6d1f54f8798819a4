// `tessel serve` in a real browser: the page, its commands and events, the
// file route, and the refusals that keep other sites and hosts out.
import { createServer, request as httpRequest } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './browser';
import { makeFixture, runTessel, serve, type Fixture, type Served } from './support';

let fx: Fixture;
let server: Served;
let browser: Browser;
let context: BrowserContext;
let page: Page;
let cookie: string;
let secret: string; // the page secret, which only the page holds

beforeAll(async () => {
  fx = makeFixture();
  server = await serve(['--port', '0', fx.folder], fx.env);
  browser = await launchChromium();
  context = await browser.newContext();
  page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('#app[data-ready="true"]');
  const c = (await context.cookies()).find((k) => k.name === `tessel_${server.port}`)!;
  cookie = `${c.name}=${c.value}`;
  secret = (await page.evaluate(() => sessionStorage.getItem('tessel.serve.secret')))!;
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
  fx?.cleanup();
});

// A raw request, with exactly the headers given.
function raw(
  method: string,
  path: string,
  headers: Record<string, string>,
  body = '',
): Promise<{ status: number; text: string }> {
  return new Promise((resolve, reject) => {
    const req = httpRequest(
      { host: '127.0.0.1', port: server.port, method, path, headers, setHost: !('Host' in headers) },
      (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, text }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

describe('the page over tessel serve', () => {
  it('loads with its title and lists a folder through list_dir', async () => {
    expect(await page.title()).toBe('Tessel');
    expect(page.url()).toBe(`${server.origin}/`); // the token left the address bar
    expect(await page.getAttribute('#app', 'data-transport')).toBe('http');
    // The folder is opened by typing its path into the first pane's path bar.
    await page.keyboard.press('Escape'); // the welcome dialog of a first start
    await page.locator('.pane[data-pane="0"] .crumbs').click({ position: { x: (await page.locator('.pane[data-pane="0"] .crumbs').boundingBox())!.width - 12, y: 10 } });
    await page.getByRole('combobox', { name: 'Path' }).fill(fx.folder);
    await page.keyboard.press('Enter');
    await expect.poll(() => page.textContent('.pane[data-pane="0"] .crumb.last')).toBe('fixture folder');
    await expect
      .poll(() => page.$$eval('.pane[data-pane="0"] .row .nm', (els) => els.map((e) => e.textContent)))
      .toEqual(['Sub Folder', 'dot.png', 'notes.txt', 'page.html']);
  });

  it('serves the page with its content security policy', async () => {
    const res = await page.request.get(`${server.origin}/`);
    expect(res.headers()['content-security-policy']).toMatch(/^default-src 'self'; /);
    expect(res.headers()['content-security-policy']).toContain("frame-ancestors 'none'");
    expect(res.headers()['content-type']).toBe('text/html; charset=utf-8');
    const icon = await page.request.get(`${server.origin}/favicon.svg`);
    expect(icon.headers()['content-type']).toBe('image/svg+xml');
    expect(await icon.text()).toContain('aria-label="Tessel"');
  });

  it('answers a failing command with its message as text', async () => {
    const err = await page.evaluate(async (p) => {
      try {
        await (window as any).tessel.backend.listDir(p, false);
        return 'no error';
      } catch (e) {
        return e;
      }
    }, join(fx.folder, 'missing'));
    expect(typeof err).toBe('string');
    expect(err).not.toBe('no error');
  });

  it('receives backend events', async () => {
    const payload = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const t = (window as any).tessel;
          t.onBackendEvent('search', resolve);
          void t.callBackend('test_emit', { channel: 'search', payload: '{"id":9,"done":true}' });
        }),
    );
    expect(payload).toEqual({ id: 9, done: true });
  });

  it('loads an image and a byte range through the file route', async () => {
    const result = await page.evaluate(
      async ([png, txt]) => {
        const t = (window as any).tessel;
        const img = new Image();
        img.src = t.assetUrl(png);
        await img.decode();
        const res = await fetch(t.assetUrl(txt), { headers: { Range: 'bytes=7-11' } });
        return {
          width: img.naturalWidth,
          status: res.status,
          range: res.headers.get('content-range'),
          text: await res.text(),
          csp: res.headers.get('content-security-policy'),
          nosniff: res.headers.get('x-content-type-options'),
        };
      },
      [join(fx.folder, 'dot.png'), join(fx.folder, 'notes.txt')],
    );
    expect(result).toEqual({
      width: 1,
      status: 206,
      range: 'bytes 7-11/13',
      text: 'range',
      csp: "sandbox; default-src 'none'; img-src 'self' data:; media-src 'self' data:; style-src 'unsafe-inline'",
      nosniff: 'nosniff',
    });
  });

  it('never lets a served web page run script', async () => {
    const ran = await page.evaluate(async (html) => {
      const t = (window as any).tessel;
      let heard = false;
      window.addEventListener('message', () => (heard = true));
      const frame = document.createElement('iframe');
      frame.src = t.assetUrl(html);
      document.body.append(frame);
      await new Promise((r) => setTimeout(r, 600));
      frame.remove();
      return heard;
    }, join(fx.folder, 'page.html'));
    expect(ran).toBe(false);
  });

  it('refuses folders and missing files on the file route', async () => {
    const status = async (p: string) => (await raw('GET', `/file${encodeURI(p)}?k=${secret}`, { Cookie: cookie })).status;
    expect(await status(join(fx.folder, 'Sub Folder'))).toBe(403);
    expect(await status(join(fx.folder, 'nothing.txt'))).toBe(404);
    expect((await raw('GET', `/file${encodeURI(join(fx.folder, 'notes.txt'))}?k=${secret}`, { Cookie: cookie, Range: 'bytes=99-' })).status).toBe(416);
  });

  it('answers HEAD without a body and refuses writing methods', async () => {
    const path = `/file${encodeURI(join(fx.folder, 'notes.txt'))}?k=${secret}`;
    const head = await raw('HEAD', path, { Cookie: cookie });
    expect(head.status).toBe(200);
    expect(head.text).toBe('');
    for (const method of ['PUT', 'DELETE', 'POST']) {
      const res = await raw(method, path, { Cookie: cookie, Origin: server.origin, 'Content-Type': 'application/json' }, 'x');
      expect(res.status, method).toBeGreaterThanOrEqual(400);
    }
  });
});

describe('refusals', () => {
  const list = JSON.stringify({ path: '/', hidden: false });

  it('a wrong token gets no page and no cookie', async () => {
    const other = await browser.newContext();
    const p = await other.newPage();
    const res = await p.goto(`${server.origin}/?token=${'0'.repeat(64)}`);
    expect(res!.status()).toBe(403);
    expect(await other.cookies()).toEqual([]);
    await other.close();
  });

  it('the printed token works only once', async () => {
    const other = await browser.newContext();
    const p = await other.newPage();
    const res = await p.goto(server.url);
    expect(res!.status()).toBe(403);
    await other.close();
  });

  it('calls without the session cookie are refused', async () => {
    const res = await raw('POST', '/call/list_dir', { 'Content-Type': 'application/json', Origin: server.origin }, list);
    expect(res.status).toBe(403);
  });

  it('a foreign Host is refused (DNS rebinding)', async () => {
    const headers = { Cookie: cookie, Host: `attacker.example:${server.port}` };
    expect((await raw('GET', '/', headers)).status).toBe(403);
    const call = await raw('POST', '/call/list_dir', { ...headers, 'Content-Type': 'application/json', Origin: server.origin }, list);
    expect(call.status).toBe(403);
  });

  it('a foreign or missing Origin is refused for commands', async () => {
    const base = { Cookie: cookie, 'Content-Type': 'application/json' };
    const foreign = await raw('POST', '/call/list_dir', { ...base, Origin: 'http://attacker.example' }, list);
    expect(foreign.status).toBe(403);
    expect(JSON.parse(foreign.text)).toHaveProperty('err');
    expect((await raw('POST', '/call/list_dir', base, list)).status).toBe(403);
    const own = await raw('POST', '/call/list_dir', { ...base, Origin: server.origin, 'X-Tessel-Secret': secret }, list);
    expect(own.status).toBe(200);
    expect(JSON.parse(own.text)).toHaveProperty('ok');
  });

  it('commands are POST only, with JSON', async () => {
    expect((await raw('GET', '/call/list_dir', { Cookie: cookie })).status).not.toBe(200);
    const form = await raw(
      'POST',
      '/call/list_dir',
      { Cookie: cookie, Origin: server.origin, 'Content-Type': 'text/plain', 'X-Tessel-Secret': secret },
      list,
    );
    expect(form.status).toBe(415);
  });

  it('the session cookie alone, replayed from another local server, gets nothing', async () => {
    // A second web server on another port of 127.0.0.1, visited by the same
    // browser: cookies are not kept apart by port, so it receives the cookie.
    let heard = '';
    const other = createServer((req, res) => {
      heard = req.headers.cookie ?? '';
      res.end('another local server');
    });
    await new Promise<void>((resolve) => other.listen(0, '127.0.0.1', resolve));
    const visit = await context.newPage();
    await visit.goto(`http://127.0.0.1:${(other.address() as AddressInfo).port}/`);
    await visit.close();
    other.close();
    expect(heard).toContain(`tessel_${server.port}=`);

    // That server replays it with every header the page would send but the secret.
    const file = `/file${encodeURI(join(fx.folder, 'notes.txt'))}`;
    const json = { Cookie: heard, Origin: server.origin, 'Content-Type': 'application/json' };
    expect((await raw('POST', '/call/list_dir', json, list)).status).toBe(403);
    expect((await raw('POST', '/call/list_dir', { ...json, 'X-Tessel-Secret': '0'.repeat(64) }, list)).status).toBe(403);
    expect((await raw('GET', '/events', { Cookie: heard })).status).toBe(403);
    expect((await raw('GET', file, { Cookie: heard })).status).toBe(403);
    expect((await raw('GET', `${file}?k=${'0'.repeat(64)}`, { Cookie: heard })).status).toBe(403);
    // The page it can load holds no secret, and the sign-in address wants the token.
    const index = await raw('GET', '/', { Cookie: heard });
    expect(index.status).toBe(200);
    expect(index.text).not.toContain(secret);
    const again = await raw('GET', `/?token=${'1'.repeat(64)}`, { Cookie: heard });
    expect(again.status).toBe(403);
    // With the secret, as the page sends it, the same call works.
    expect((await raw('POST', '/call/list_dir', { ...json, 'X-Tessel-Secret': secret }, list)).status).toBe(200);
    expect((await raw('GET', `${file}?k=${secret}`, { Cookie: heard })).text).toBe('hello, range\n');
  });

  it('a taken port is reported clearly', async () => {
    const second = await runTessel(['serve', '--port', String(server.port)], fx.env);
    expect(second.code).toBe(1);
    expect(second.stderr).toContain(`can't listen on 127.0.0.1:${server.port}`);
  });
});
