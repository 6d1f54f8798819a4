// The page in Chromium against `tessel serve` on a folder of many entries:
// the time from navigation to the first rows drawn, the page's own list_dir
// call for the same folder, and the frame times while scrolling the whole
// list from top to bottom. Prints one JSON object.
// Usage: node page_list.mjs TESSEL_BIN FOLDER WORK_DIR
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [bin, folder, work] = process.argv.slice(2);
const runs = Number(process.env.PAGE_RUNS ?? 3);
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
  // Start on a small folder, welcome seen.
  await page.evaluate(() => {
    localStorage.setItem('tesselpc.settings.v1', JSON.stringify({ seenWelcome: true, panes: [{ tabs: [{ kind: 'dir', path: '/' }], active: 0 }] }));
  });
  await page.reload();
  await page.waitForSelector('#app[data-ready="true"]');
  const result = await page.evaluate(async ([path, runs]) => {
    const t = window.tessel;
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const listTimes = [];
    for (let i = 0; i < runs; i++) {
      const t0 = performance.now();
      await t.commands.listDir(path, false);
      listTimes.push(performance.now() - t0);
    }
    const navTimes = [];
    const ownTimes = [];
    for (let i = 0; i < runs; i++) {
      await t.actions.openDir('/');
      await frame();
      const t0 = performance.now();
      await t.actions.openDir(path);
      await frame();
      const drawn = performance.now();
      if (document.querySelectorAll('.pane[data-pane="0"] .row').length === 0) throw new Error('no rows drawn');
      navTimes.push(drawn - t0);
      // The page's own part: from the answer's last byte to the rows drawn.
      const answer = performance.getEntriesByType('resource').filter((e) => e.name.includes('/call/list_dir')).at(-1);
      if (answer) ownTimes.push(drawn - answer.responseEnd);
    }
    // Scroll top to bottom, one step per frame, recording frame intervals.
    const list = document.querySelector('.pane[data-pane="0"] .list');
    const step = 4000;
    const frames = [];
    await new Promise((done) => {
      let last = performance.now();
      const tick = (now) => {
        frames.push(now - last);
        last = now;
        if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1) return done();
        list.scrollTop += step;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame((now) => {
        last = now;
        list.scrollTop += step;
        requestAnimationFrame(tick);
      });
    });
    const lastRow = [...document.querySelectorAll('.pane[data-pane="0"] .row')].map((r) => Number(r.dataset.i)).sort((a, b) => b - a)[0];
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const sorted = [...frames].sort((a, b) => a - b);
    return {
      rows: t.actions.activeTab().rows.length,
      lastRowDrawn: lastRow,
      listDirMs: median(listTimes),
      firstRowsMs: median(navTimes),
      ownMs: ownTimes.length ? median(ownTimes) : null,
      frames: frames.length,
      frameMaxMs: sorted[sorted.length - 1],
      frameP95Ms: sorted[Math.floor(sorted.length * 0.95)],
      frameMeanMs: frames.reduce((a, b) => a + b, 0) / frames.length,
    };
  }, [folder, runs]);
  console.log(JSON.stringify(result));
} finally {
  await browser.close();
  child.kill('SIGTERM');
  rmSync(profile, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
}
