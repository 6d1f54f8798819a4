// The benches' window: the desktop window (WebKitGTK, the page over its
// bridge) on a private Xvfb, driven by WebKitWebDriver, on a throw-away
// home with the welcome seen and the first pane on `start`. run(fn, args)
// runs an async page function in the window and answers its result; close()
// ends the window, the driver and Xvfb.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { benchHome, startSettings } from './serve_page.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function freePort() {
  return new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function startXvfb(work) {
  const dir = mkdtempSync(join(work, 'xvfb-'));
  const file = join(dir, 'display');
  const { openSync } = await import('node:fs');
  const fd = openSync(file, 'w');
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', fd],
  });
  for (let i = 0; i < 100; i++) {
    const text = readFileSync(file, 'utf8').trim();
    if (text) return { child, display: `:${text}`, dir };
    await sleep(100);
  }
  child.kill();
  throw new Error('Xvfb did not start');
}

export async function openWindowPage(bin, work, start = '/') {
  const { home, env } = benchHome(work);
  const xvfb = await startXvfb(work);
  Object.assign(env, { DISPLAY: xvfb.display, MESA_SHADER_CACHE_DISABLE: 'true' });
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore','ignore','inherit'] });
  const base = `http://127.0.0.1:${port}`;
  const send = async (method, path, body) => {
    const res = await fetch(base + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  let session = null;
  const close = async () => {
    if (session) await send('DELETE', `/session/${session}`).catch(() => {});
    driver.kill('SIGTERM');
    xvfb.child.kill('SIGTERM');
    await sleep(300);
    rmSync(xvfb.dir, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  };
  try {
    for (let i = 0; ; i++) {
      try {
        if ((await fetch(`${base}/status`)).ok) break;
      } catch {
        if (i > 100) throw new Error('WebKitWebDriver did not start');
      }
      await sleep(100);
    }
    const caps = { alwaysMatch: { 'webkitgtk:browserOptions': { binary: bin, args: ['--automation', start] } } };
    session = (await send('POST', '/session', { capabilities: caps })).sessionId;
    await send('POST', `/session/${session}/timeouts`, { script: 600000 });
    const execute = (script, args = []) => send('POST', `/session/${session}/execute/sync`, { script, args });
    const ready = async () => {
      for (let i = 0; i < 300; i++) {
        // A page from before the reload below carries a mark.
        const script = "return !window.__benchOld && document.getElementById('app')?.dataset.ready === 'true'";
        if (await execute(script).catch(() => false)) return;
        await sleep(100);
      }
      throw new Error('the window did not get ready');
    };
    await ready();
    await execute('localStorage.setItem(arguments[0], arguments[1]); window.__benchOld = true; location.reload();', [
      'tesselpc.settings.v1',
      JSON.stringify(startSettings(start)),
    ]);
    await ready();
    // The script is the function's text, called with the arguments; its
    // promise answers through WebDriver's callback.
    // WebKitWebDriver now and then answers a script with "unknown error"
    // (seen on a busy machine while the page works for a long moment): such
    // a script is run again, up to three times.
    const run = async (fn, args, tries = 3) => {
      let answer;
      try {
        answer = await runOnce(fn, args);
      } catch (err) {
        if (tries <= 1 || !/unknown error/.test(String(err.message))) throw err;
        await sleep(500);
        return run(fn, args, tries - 1);
      }
      if (answer && answer.error) throw new Error(answer.error);
      return answer;
    };
    const runOnce = async (fn, args) => {
      return await send('POST', `/session/${session}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
                 (${fn.toString()})(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ error: String(e) }));`,
        args,
      });
    };
    return { run, close };
  } catch (err) {
    await close();
    throw err;
  }
}
