// The page in Chromium against `tessel serve` while a name search streams
// every entry of a large folder into a search tab: time to the first rows
// drawn, time to the final event, and the frame times in between. Prints one
// JSON object. Usage: node page_search.mjs TESSEL_BIN FOLDER WORK_DIR
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [bin, folder, work] = process.argv.slice(2);
const require = createRequire(join(process.cwd(), 'ui', 'package.json'));
const { chromium } = require('playwright-core');

const home = mkdtempSync(join(work, 'page-home-'));
mkdirSync(join(home, '.config'), { recursive: true });
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share') };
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
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  await page.goto(url);
  await page.waitForSelector('#app[data-ready="true"]');
  await page.evaluate((path) => {
    localStorage.setItem('tesselpc.settings.v1', JSON.stringify({ seenWelcome: true, panes: [{ tabs: [{ kind: 'dir', path }], active: 0 }] }));
  }, folder);
  await page.reload();
  await page.waitForSelector('#app[data-ready="true"]');
  const result = await page.evaluate(async () => {
    const t = window.tessel;
    const tab = () => t.actions.activeTab();
    const rows = () => document.querySelectorAll('.pane[data-pane="0"] .row').length;
    const frames = [];
    let first = null;
    let done = null;
    const t0 = performance.now();
    await new Promise((resolve) => {
      let last = performance.now();
      const tick = (now) => {
        frames.push(now - last);
        last = now;
        if (first === null && tab().kind === 'search' && rows() > 0) first = now - t0;
        if (tab().kind === 'search' && tab().searchId !== null && !tab().searching) {
          done = now - t0;
          return resolve();
        }
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      void t.actions.startSearch('*', t.page.panes[0], 200000);
    });
    const sorted = [...frames].sort((a, b) => a - b);
    return {
      results: tab().rows.length,
      firstRowsMs: first,
      doneMs: done,
      frames: frames.length,
      frameMaxMs: sorted[sorted.length - 1],
      frameP95Ms: sorted[Math.floor(sorted.length * 0.95)],
    };
  });
  console.log(JSON.stringify(result));
} finally {
  await browser.close();
  child.kill('SIGTERM');
  rmSync(profile, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
}
