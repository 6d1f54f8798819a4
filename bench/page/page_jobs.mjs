// The page in Chromium against `tessel serve` while a copy of many small
// files runs with the jobs panel open: the frame times (aim: none over 50 ms)
// and how many progress events the panel took. Prints one JSON object.
// Usage: node page_jobs.mjs TESSEL_BIN SOURCE_FOLDER WORK_DIR
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [bin, source, work] = process.argv.slice(2);
const require = createRequire(join(process.cwd(), 'ui', 'package.json'));
const { chromium } = require('playwright-core');

const home = mkdtempSync(join(work, 'page-home-'));
mkdirSync(join(home, '.config'), { recursive: true });
const dest = mkdtempSync(join(work, 'page-jobs-dest-'));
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
  await page.evaluate((dir) => {
    localStorage.setItem('tesselpc.settings.v1', JSON.stringify({ seenWelcome: true, panes: [{ tabs: [{ kind: 'dir', path: dir }], active: 0 }] }));
  }, dest);
  await page.reload();
  await page.waitForSelector('#app[data-ready="true"]');
  const result = await page.evaluate(async ([src, to]) => {
    const t = window.tessel;
    let events = 0;
    t.onBackendEvent('job', () => (events += 1));
    document.querySelector('.st-jobs').click();
    const frames = [];
    const t0 = performance.now();
    let finished = false;
    t.onBackendEvent('job', (e) => {
      if (e.state === 'done' || e.state === 'error' || e.state === 'cancelled') finished = true;
    });
    await t.actions.queueTransfer('copy', [src], to);
    await new Promise((done) => {
      let last = performance.now();
      const tick = (now) => {
        frames.push(now - last);
        last = now;
        if (finished) return done();
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    frames.shift();
    const sorted = [...frames].sort((a, b) => a - b);
    return {
      jobMs: performance.now() - t0,
      events,
      frames: frames.length,
      over50: frames.map((f, i) => [i, Math.round(f)]).filter(([, f]) => f > 50),
      frameMaxMs: sorted.at(-1) ?? 0,
      frameP95Ms: sorted[Math.floor(sorted.length * 0.95)] ?? 0,
      frameMeanMs: frames.reduce((a, b) => a + b, 0) / Math.max(1, frames.length),
    };
  }, [source, dest]);
  console.log(JSON.stringify(result));
} finally {
  await browser.close();
  child.kill();
  rmSync(profile, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
  rmSync(dest, { recursive: true, force: true });
}
