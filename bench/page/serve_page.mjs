// The benches' shared start: `tessel serve` on a throw-away home and a
// headless Chromium with the page open, the welcome seen and the first pane
// on `start`. close() ends both and removes their folders.
// Run from the checkout's root (playwright-core comes from ui/).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(join(process.cwd(), 'ui', 'package.json'));

/** A throw-away HOME and the environment that points at it. */
export function benchHome(work) {
  const home = mkdtempSync(join(work, 'page-home-'));
  mkdirSync(join(home, '.config'), { recursive: true });
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share') };
  return { home, env };
}

/** The settings a bench page starts with: welcome seen, one pane on `start`. */
export const startSettings = (start) => ({ seenWelcome: true, panes: [{ tabs: [{ kind: 'dir', path: start }], active: 0 }] });

export async function openServePage(bin, work, start = '/') {
  const { chromium } = require('playwright-core');
  const { home, env } = benchHome(work);
  const child = spawn(bin, ['serve', '--port', '0'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.on('exit', (code) => reject(new Error(`tessel serve exited with ${code}`)));
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.split('\n')[0]);
    });
  });
  const profile = mkdtempSync(join(work, 'page-profile-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1320, height: 820 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const close = async () => {
    await browser.close().catch(() => {});
    child.kill('SIGTERM');
    rmSync(profile, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  };
  try {
    const page = browser.pages()[0] ?? (await browser.newPage());
    await page.goto(url);
    await page.waitForSelector('#app[data-ready="true"]');
    await page.evaluate((s) => localStorage.setItem('tesselpc.settings.v1', JSON.stringify(s)), startSettings(start));
    await page.reload();
    await page.waitForSelector('#app[data-ready="true"]');
    return { page, browser, close };
  } catch (err) {
    await close();
    throw err;
  }
}

/**
 * Opens a folder in the first pane through the page's command registry and
 * waits until the pane shows it, loaded (its list no longer busy).
 */
export async function openFolder(page, path) {
  await page.evaluate((target) => window.tessel.commands.run('folder.open', { pane: 0, target }), path);
  await page.waitForFunction((target) => {
    const bar = document.querySelector('.pane[data-pane="0"] .pathbar');
    const list = document.querySelector('.pane[data-pane="0"] .list');
    return bar?.dataset.path === target && list?.getAttribute('aria-busy') === 'false';
  }, path);
}
