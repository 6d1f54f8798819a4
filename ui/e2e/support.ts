// Shared helpers of the end-to-end tests: temp folders, the program, and
// servers started and stopped by each test file.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const TESSEL = process.env.TESSEL_BIN ?? join(__dirname, '../../build/tessel');

// A 1×1 PNG.
export const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

export interface Fixture {
  root: string;   // temp folder holding everything
  home: string;   // HOME and XDG folders of the program
  folder: string; // the folder the page lists
  env: NodeJS.ProcessEnv;
  cleanup(): void;
}

// A temp HOME (never the real one) and a small folder to list.
export function makeFixture(): Fixture {
  const root = mkdtempSync(join(tmpdir(), 'tessel-e2e-'));
  const home = join(root, 'home');
  const folder = join(root, 'fixture folder');
  mkdirSync(join(home, '.local/share'), { recursive: true });
  mkdirSync(join(folder, 'Sub Folder'), { recursive: true });
  writeFileSync(join(folder, 'notes.txt'), 'hello, range\n');
  writeFileSync(join(folder, 'dot.png'), PNG);
  writeFileSync(join(folder, 'page.html'), '<script>parent.postMessage("ran","*")</script>');
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_STATE_HOME: join(home, '.local/state'),
    XDG_RUNTIME_DIR: undefined,
    TESSEL_TEST_HOOKS: '1',
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  return { root, home, folder, env, cleanup: () => removeTree(root) };
}

// The web view's helper processes may still be closing files for a moment
// after the window is gone; the temp folder is removed once they are done.
function removeTree(root: string): void {
  for (let attempt = 0; ; attempt++) {
    try {
      rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
      return;
    } catch (err) {
      if (attempt >= 20) {
        console.warn(`could not remove ${root}: ${err}`);
        return;
      }
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 250);
    }
  }
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const port = (srv.address() as { port: number }).port;
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

export interface Served {
  url: string;    // the printed address, token included
  origin: string; // http://127.0.0.1:PORT
  port: number;
  child: ChildProcess;
  stop(): Promise<void>;
}

// Starts `tessel serve` and waits for the address on its first line.
export function serve(args: string[], env: NodeJS.ProcessEnv): Promise<Served> {
  const child = spawn(TESSEL, ['serve', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`no address from tessel serve: ${err}`)), 10000);
    child.stderr!.on('data', (d) => (err += d));
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`tessel serve exited with ${code}: ${err}`));
    });
    child.stdout!.on('data', (d) => {
      out += d;
      const line = out.split('\n')[0];
      if (!out.includes('\n')) return;
      clearTimeout(timer);
      const url = new URL(line);
      resolve({
        url: line,
        origin: url.origin,
        port: Number(url.port),
        child,
        stop: () => stopChild(child),
      });
    });
  });
}

export function stopChild(child: ChildProcess): Promise<void> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.removeAllListeners('exit');
    child.on('exit', () => resolve());
    child.kill('SIGTERM');
  });
}

// The exit code and standard error of a run of the program.
export function runTessel(
  args: string[],
  env: NodeJS.ProcessEnv,
): Promise<{ code: number | null; stdout: string; stderr: string }> {
  return new Promise((resolve) => {
    const child = spawn(TESSEL, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      resolve({ code, stdout, stderr });
    });
  });
}
