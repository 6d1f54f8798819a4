// The one WebDriver client of the tests and the benchmarks, for
// WebKitWebDriver, which drives the real window: the program is started with
// --automation by the driver itself. Plain JavaScript so that the benchmarks
// (run by node) and the tests (TypeScript, typed by webdriver_client.d.mts)
// share it.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

export class Driver {
  constructor(child, base) {
    this.child = child;
    this.base = base;
  }

  /** Starts WebKitWebDriver on a free port, once it answers. */
  static async start(env) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    for (let i = 0; i < 100; i++) {
      try {
        const res = await fetch(`${driver.base}/status`);
        if (res.ok) return driver;
      } catch {
        // not listening yet
      }
      await sleep(100);
    }
    await driver.stop();
    throw new Error('WebKitWebDriver did not start');
  }

  async send(method, path, body) {
    const res = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  /** Opens the window: the program with --automation and `args`. */
  async session(binary, args) {
    const value = await this.send('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } },
      },
    });
    return new Session(this, value.sessionId);
  }

  stop() {
    const child = this.child;
    return new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.removeAllListeners('exit');
      child.on('exit', () => resolve());
      child.kill('SIGTERM');
    });
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  send(method, path, body) {
    return this.driver.send(method, `/session/${this.id}${path}`, body);
  }

  execute(script, args = []) {
    return this.send('POST', '/execute/sync', { script, args });
  }

  // `script` ends by calling arguments[arguments.length - 1] with its answer.
  executeAsync(script, args = []) {
    return this.send('POST', '/execute/async', { script, args });
  }

  async waitFor(script, timeoutMs = 10000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.execute(script);
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
      await sleep(100);
    }
  }

  async clickRow(name, pane = 0) {
    const row = await this.execute(
      `return [...document.querySelectorAll('.pane[data-pane="' + arguments[1] + '"] .row')].find((r) => r.querySelector('.nm')?.textContent === arguments[0]) ?? null;`,
      [name, pane],
    );
    if (!row) return false;
    await this.send('POST', `/element/${Object.values(row)[0]}/click`, {});
    return true;
  }

  close() {
    return this.driver.send('DELETE', `/session/${this.id}`);
  }
}

/** True once the page's start-up code has run. */
export const PAGE_READY = "return document.getElementById('app')?.dataset.ready === 'true'";
