// The page on a folder of 1,000,000 entries in Chromium against `tessel
// serve`: navigation to the first rows drawn (against the backend's own
// list_dir of 100,000, the yardstick of its aim), a sort by each column and a
// quick-filter keystroke (each to the next frame drawn), frame times while
// scrolling, the page's heap for the tab (per row), and a burst of files
// created while the folder is watched (10,000 a second for `BURST_S`
// seconds): frame times meanwhile and the time until the list shows
// exactly the folder's contents. Prints one JSON object.
// Usage: node page_million.mjs TESSEL_BIN FOLDER_1M FOLDER_100K WORK_DIR
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openServePage } from './serve_page.mjs';
import { waitForQuiet } from './quiet.mjs';
import { timeNavigation } from './in_page.mjs';

const [bin, million, hundred, work] = process.argv.slice(2);
const runs = Number(process.env.PAGE_RUNS ?? 3);
const burstSeconds = Number(process.env.BURST_S ?? 10);
const burstPerSecond = Number(process.env.BURST_RATE ?? 10000);

function timeBackend(folder, runs) {
  const dir = mkdtempSync(join(work, 'hyperfine-'));
  try {
    const file = join(dir, 'times.json');
    const args = JSON.stringify({ path: folder, hidden: false });
    execFileSync('hyperfine', ['-N', '--warmup', '1', '--runs', String(runs), '--export-json', file,
      `${bin} call list_dir '${args}'`], { stdio: 'ignore' });
    const times = JSON.parse(readFileSync(file, 'utf8')).results[0].times.map((s) => s * 1000);
    return times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const navigate = (page, path) => page.evaluate(timeNavigation, path);

// The rows the first pane's tab holds, read from its count line.
const shownRowCount = (page) =>
  page.evaluate(() => Number((document.querySelector('.pane[data-pane="0"] .info').textContent.match(/^\d[\d.,'\s\u00a0\u202f]*/) ?? ['0'])[0].replace(/\D/g, '')));

// A change made through the first pane's controls, timed to the next frame
// drawn after it: `body` gets the pane's element.
async function timed(page, body) {
  return page.evaluate(async (text) => {
    const pane = document.querySelector('.pane[data-pane="0"]');
    const t0 = performance.now();
    new Function('pane', text)(pane);
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  }, body);
}

async function scrollFrames(page, maxFrames) {
  return page.evaluate(async (max) => {
    const list = document.querySelector('.pane[data-pane="0"] .list');
    list.scrollTop = 0;
    const frames = [];
    await new Promise((done) => {
      let last = performance.now();
      const tick = (now) => {
        frames.push(now - last);
        last = now;
        if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1 || frames.length >= max) return done();
        list.scrollTop += 40000;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame((now) => {
        last = now;
        requestAnimationFrame(tick);
      });
    });
    return frames;
  }, maxFrames);
}

async function heapMB(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  return usedSize / 1e6;
}

const stats = (frames) => {
  const s = [...frames].sort((a, b) => a - b);
  return { frames: s.length, maxMs: s[s.length - 1], p95Ms: s[Math.floor(s.length * 0.95)] };
};

const { page, close } = await openServePage(bin, work, '/');
const out = {};
try {
  const cdp = await page.context().newCDPSession(page);
  await navigate(page, hundred);
  out.backend100kMs = timeBackend(hundred, 5);
  await navigate(page, '/');
  const before = await heapMB(cdp);
  await navigate(page, million);
  out.quiet = await waitForQuiet();
  const navs = [];
  for (let i = 0; i < runs; i++) navs.push(await navigate(page, million));
  out.firstRowsMs = median(navs);
  out.firstRowsRuns = navs.map(Math.round);
  out.ratio = out.firstRowsMs / out.backend100kMs;
  out.rows = await shownRowCount(page);
  const after = await heapMB(cdp);
  out.heapMB = after - before;
  out.bytesPerRow = ((after - before) * 1e6) / out.rows;
  out.sortMs = {};
  // A click on each column's head, in the head's order (name, modified, type,
  // size), then back on the name.
  const heads = { modified: 2, type: 3, size: 4, name: 1 };
  for (const [key, nth] of Object.entries(heads)) {
    out.sortMs[key] = await timed(page, `pane.querySelector('.colhead button:nth-child(${nth})').click()`);
  }
  const typeFilter = (text) =>
    `const box = pane.querySelector('input.quick'); box.value = '${text}'; box.dispatchEvent(new Event('input'));`;
  out.filterMs = await timed(page, typeFilter('file-00042'));
  out.filterClearMs = await timed(page, typeFilter(''));
  out.scroll = stats(await scrollFrames(page, 300));

  // The burst: frame times recorded in the page while files are created.
  await page.evaluate(() => {
    window.__frames = [];
    let last = performance.now();
    const tick = (now) => {
      window.__frames.push(now - last);
      last = now;
      if (window.__frames !== null) window.__raf = requestAnimationFrame(tick);
    };
    window.__raf = requestAnimationFrame(tick);
  });
  const start = Date.now();
  let made = 0;
  for (let s = 0; s < burstSeconds * 10; s++) {
    const slotEnd = start + (s + 1) * 100;
    for (let i = 0; i < burstPerSecond / 10; i++) writeFileSync(join(million, `burst-${String(made++).padStart(7, '0')}`), '');
    const wait = slotEnd - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  }
  out.burstMade = made;
  out.burstWriteS = (Date.now() - start) / 1000;
  const expected = out.rows + made;
  const settled = Date.now();
  let shownRows = 0;
  while (Date.now() - settled < 60000) {
    shownRows = await shownRowCount(page);
    if (shownRows === expected) break;
    await new Promise((r) => setTimeout(r, 200));
  }
  out.burstShown = shownRows;
  out.burstExpected = expected;
  out.burstSettleMs = Date.now() - settled;
  out.burst = stats(await page.evaluate(() => {
    const f = window.__frames;
    window.__frames = null;
    cancelAnimationFrame(window.__raf);
    return f;
  }));
} catch (err) {
  out.error = String(err.message ?? err);
} finally {
  await close();
}
console.log(JSON.stringify(out));
