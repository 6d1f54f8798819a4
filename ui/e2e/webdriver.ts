// A small WebDriver client for WebKitWebDriver, which drives the real
// window: the program is started with --automation by the driver itself.
import { spawn, type ChildProcess } from 'node:child_process';
import { freePort, stopChild } from './support';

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

  close(): Promise<any> {
    return this.driver.send('DELETE', `/session/${this.id}`);
  }
}
