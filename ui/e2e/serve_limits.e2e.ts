// `tessel serve` under hostile connections from the same machine, before and
// after signing in: raw sockets against the real server, no browser.
import { request as httpRequest } from 'node:http';
import { writeFileSync } from 'node:fs';
import { connect, type Socket } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, serve, type Fixture, type Served } from './support';

let fx: Fixture;
let server: Served;
let cookie: string;
let secret: string;

interface Answer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  text: string;
}

function request(method: string, path: string, headers: Record<string, string>, body = ''): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const req = httpRequest({ host: '127.0.0.1', port: server.port, method, path, headers, agent: false }, (res) => {
      let text = '';
      res.on('data', (d) => (text += d));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers, text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

// A signed-in call, as the page makes it, on a connection of its own.
function listRoot(): Promise<Answer> {
  const headers = {
    Cookie: cookie,
    Origin: server.origin,
    'Content-Type': 'application/json',
    'X-Tessel-Secret': secret,
  };
  return request('POST', '/call/list_dir', headers, JSON.stringify({ path: '/', hidden: false }));
}

// A raw connection that records what the server sends and when it closes.
interface Raw {
  socket: Socket;
  received: () => string;
  closed: Promise<void>;
  isClosed: () => boolean;
}

function open(): Promise<Raw> {
  return new Promise((resolve, reject) => {
    const socket = connect(server.port, '127.0.0.1');
    let data = '';
    let done = false;
    socket.on('data', (d) => (data += d));
    socket.on('error', () => {}); // a reset counts as closed
    const closed = new Promise<void>((r) => socket.on('close', () => ((done = true), r())));
    socket.once('connect', () => resolve({ socket, received: () => data, closed, isClosed: () => done }));
    socket.once('error', reject);
  });
}

beforeAll(async () => {
  fx = makeFixture();
  server = await serve(['--port', '0', fx.folder], fx.env);
  const signIn = await request('GET', new URL(server.url).pathname + new URL(server.url).search, {});
  expect(signIn.status).toBe(303);
  cookie = String(signIn.headers['set-cookie']).split(';')[0];
  secret = /#k=([0-9a-f]+)$/.exec(String(signIn.headers.location))![1];
});

afterAll(async () => {
  await server?.stop();
  fx?.cleanup();
});

describe('before signing in', () => {
  it('a request head past the bounds is refused without reading it all', async () => {
    const c = await open();
    let head = `GET / HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n`;
    for (let i = 0; i < 20000; i++) head += `X-Pad-${i}: ${'a'.repeat(40)}\r\n`;
    c.socket.write(head + '\r\n');
    await c.closed;
    // Either the refusal arrived, or the connection was reset mid-send; never
    // the answer to a request read to its end.
    const got = c.received();
    expect(got === '' || got.startsWith('HTTP/1.1 431')).toBe(true);
    expect((await listRoot()).status).toBe(200);
  });

  it('slow requests hold no thread, and time out', async () => {
    const slow: Raw[] = [];
    for (let i = 0; i < 40; i++) slow.push(await open());
    for (const c of slow) c.socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n`);
    const drip = setInterval(() => {
      for (const c of slow) if (!c.isClosed()) c.socket.write(`X-Slow: ${Date.now()}\r\n`);
    }, 1000);
    try {
      // The page is answered while forty connections drip header lines.
      for (let i = 0; i < 3; i++) expect((await listRoot()).status).toBe(200);
      // Each slow head ends within its time (the test's own timeout is the bound).
      await Promise.all(slow.map((c) => c.closed));
      for (const c of slow) expect(c.received()).toMatch(/^(HTTP\/1.1 408|)/);
    } finally {
      clearInterval(drip);
      for (const c of slow) c.socket.destroy();
    }
  });

  it('a body past the limit is refused before it is read', async () => {
    const c = await open();
    c.socket.write(
      `POST /call/list_dir HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nOrigin: ${server.origin}\r\n` +
        `Cookie: ${cookie}\r\nX-Tessel-Secret: ${secret}\r\nContent-Type: application/json\r\n` +
        `Content-Length: ${200 * 1024 * 1024}\r\n\r\n`,
    );
    await expect.poll(() => c.received(), { timeout: 5000 }).toMatch(/^HTTP\/1.1 413/);
    c.socket.destroy();
  });
});

describe('signed in', () => {
  it('event streams are capped per session, the oldest closed first', async () => {
    const streams: Raw[] = [];
    const openStreams = async (n: number) => {
      for (let i = 0; i < n; i++) {
        const c = await open();
        c.socket.write(`GET /events?k=${secret} HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nCookie: ${cookie}\r\n\r\n`);
        streams.push(c);
      }
      await expect.poll(() => streams.filter((c) => c.received().includes('text/event-stream')).length).toBe(streams.length);
    };
    try {
      // The first eight are answered before any other is asked for, so they
      // are the oldest whatever order the server takes the later ones in.
      await openStreams(8);
      await openStreams(32);
      expect((await listRoot()).status).toBe(200);
      // All but the newest eight were ended by the server.
      const ended = (c: Raw) => c.received().endsWith('0\r\n\r\n') || c.isClosed();
      await expect.poll(() => streams.filter(ended).length).toBe(32);
      expect(streams.slice(0, 8).every(ended)).toBe(true);
    } finally {
      for (const c of streams) c.socket.destroy();
    }
  });

  const callHead = () =>
    `POST /call/list_dir HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nOrigin: ${server.origin}\r\n` +
    `Cookie: ${cookie}\r\nX-Tessel-Secret: ${secret}\r\nContent-Type: application/json\r\n`;

  it('a body sent in chunks is bounded as one sent with its length', async () => {
    // Within the bound, chunks are read as usual.
    const small = await open();
    const json = JSON.stringify({ path: '/', hidden: false });
    small.socket.write(`${callHead()}Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n`);
    small.socket.write(`${json.length.toString(16)}\r\n${json}\r\n0\r\n\r\n`);
    await small.closed;
    expect(small.received()).toMatch(/^HTTP\/1.1 200/);

    // Past it, the request is refused while it is still being sent.
    const c = await open();
    c.socket.write(`${callHead()}Transfer-Encoding: chunked\r\n\r\n`);
    const chunk = Buffer.concat([Buffer.from('100000\r\n'), Buffer.alloc(1 << 20, 0x20), Buffer.from('\r\n')]);
    let sent = 0;
    while (!c.isClosed() && sent < 200) {
      const flushed = c.socket.write(chunk);
      sent++;
      if (!flushed) await new Promise((r) => c.socket.once('drain', r).once('close', r));
    }
    await expect.poll(() => c.received(), { timeout: 10000 }).toMatch(/^HTTP\/1.1 413/);
    expect(sent).toBeLessThan(200);
    c.socket.destroy();
    expect((await listRoot()).status).toBe(200);
  });

  it('two Host headers are refused', async () => {
    const c = await open();
    c.socket.write(
      `GET / HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\nCookie: ${cookie}\r\nHost: 127.0.0.1:${server.port}\r\n\r\n`,
    );
    await c.closed;
    expect(c.received()).toMatch(/^HTTP\/1.1 400/);
  });

  it('a malformed Range is ignored: the whole file, 200', async () => {
    const file = join(fx.folder, 'ranged.txt');
    writeFileSync(file, '0123456789');
    const get = (range: string) =>
      request('GET', `/file${encodeURI(file)}?k=${secret}`, { Cookie: cookie, Range: range });
    for (const range of ['bytes=abc', 'bytes=5-1', 'items=0-1', 'bytes= 0-1', 'bytes=0-1,', 'bytes=0-1,4-5']) {
      const answer = await get(range);
      expect({ range, status: answer.status, text: answer.text }).toEqual({ range, status: 200, text: '0123456789' });
    }
    const part = await get('bytes=2-4');
    expect([part.status, part.text]).toEqual([206, '234']);
    expect((await get('bytes=10-')).status).toBe(416);
  });

  it('deep JSON is a message, and the server lives on', async () => {
    const headers = { Cookie: cookie, Origin: server.origin, 'Content-Type': 'application/json', 'X-Tessel-Secret': secret };
    const deep = await request('POST', '/call/list_dir', headers, '['.repeat(300_000));
    expect(JSON.parse(deep.text)).toEqual({ err: 'invalid arguments for command list_dir: nested deeper than 64 levels' });
    expect((await listRoot()).status).toBe(200);
  });
});
