// A small WebDriver client for WebKitWebDriver, which drives the real
// window: the program is started with --automation by the driver itself.
import { spawn, type ChildProcess } from 'node:child_process';
import { freePort, stopChild, TESSEL } from './support';

export class Driver {
  private constructor(
    private readonly child: ChildProcess,
    readonly base: string,
  ) {}

  static async start(env: NodeJS.ProcessEnv): Promise<Driver> {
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
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error('WebKitWebDriver did not start');
  }

  async send(method: string, path: string, body?: unknown): Promise<any> {
    const res = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  // Opens the window: the program with --automation and `args`.
  async session(binary: string, args: string[]): Promise<Session> {
    const value = await this.send('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } },
      },
    });
    return new Session(this, value.sessionId);
  }

  stop(): Promise<void> {
    return stopChild(this.child);
  }
}

export class Session {
  constructor(
    private readonly driver: Driver,
    readonly id: string,
  ) {}

  send(method: string, path: string, body?: unknown): Promise<any> {
    return this.driver.send(method, `/session/${this.id}${path}`, body);
  }

  execute(script: string, args: unknown[] = []): Promise<any> {
    return this.send('POST', '/execute/sync', { script, args });
  }

  // `script` ends by calling arguments[arguments.length - 1] with its answer.
  executeAsync(script: string, args: unknown[] = []): Promise<any> {
    return this.send('POST', '/execute/async', { script, args });
  }

  async waitFor(script: string, timeoutMs = 10000): Promise<any> {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.execute(script);
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for: ${script}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  /**
   * Clicks the row of a pane named `name` as the pointer would (the row is
   * scrolled into view first); false when the pane shows no such row.
   */
  async clickRow(name: string, pane = 0): Promise<boolean> {
    const row = await this.execute(
      `return [...document.querySelectorAll('.pane[data-pane="' + arguments[1] + '"] .row')].find((r) => r.querySelector('.nm')?.textContent === arguments[0]) ?? null;`,
      [name, pane],
    );
    if (!row) return false;
    await this.send('POST', `/element/${Object.values(row)[0]}/click`, {});
    return true;
  }

  close(): Promise<any> {
    return this.driver.send('DELETE', `/session/${this.id}`);
  }
}

/** True once the page's start-up code has run. */
export const PAGE_READY = "return document.getElementById('app')?.dataset.ready === 'true'";

/**
 * The window on `folder`, through a driver of its own, once its page is
 * ready. Off the session bus, so that a window of the user's own is never
 * asked to open the folder instead (50-desktop tests the bus on a private one).
 */
export async function openWindow(env: NodeJS.ProcessEnv, folder: string): Promise<{ driver: Driver; s: Session }> {
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const driver = await Driver.start(env);
  try {
    const s = await driver.session(TESSEL, [folder]);
    await s.waitFor(PAGE_READY);
    return { driver, s };
  } catch (err) {
    await driver.stop();
    throw err;
  }
}

/** Ends a window's session, then its driver; either may be missing after a failed start. */
export async function closeWindow(driver?: Driver, s?: Session): Promise<void> {
  await s?.close().catch(() => {});
  await driver?.stop();
}
