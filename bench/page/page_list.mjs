// The page on a folder of many entries, through both front doors: Chromium
// against `tessel serve`, and the desktop window (its bridge) under Xvfb
// through WebKitWebDriver. For each: the time from navigation to the first
// rows drawn, the page's own list_dir call for the same folder (through the
// transport, expansion included), and the frame times while scrolling the
// whole list from top to bottom (in the window, its first frames). The
// backend's own list_dir of the folder (`tessel call list_dir`, timed by
// hyperfine) is timed between the navigations, so that both figures of the
// ratio are taken under the same load. Prints one JSON object:
// { browser, window } (a door that cannot start here is an { error }).
// Usage: node page_list.mjs TESSEL_BIN FOLDER WORK_DIR [browser|window]...
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { openServePage } from './serve_page.mjs';
import { openWindowPage } from './window_page.mjs';
import { timeNavigation } from './in_page.mjs';
import { waitForQuiet } from './quiet.mjs';

const [bin, folder, work, ...doors] = process.argv.slice(2);
const runs = Number(process.env.PAGE_RUNS ?? 3);
// Frames drawn under Xvfb are slow (software drawing, a few hundred ms on a
// busy machine) and WebKitWebDriver ends a script that runs long: the
// window's scroll is sampled over its first frames only.
const windowFrames = Number(process.env.PAGE_WINDOW_FRAMES ?? 20);

// The backend's own list_dir of the folder, `runs` times (after `warmup`
// untimed runs): the wall times in ms.
function timeBackend(runs, warmup = 0) {
  const dir = mkdtempSync(join(work, 'hyperfine-'));
  try {
    const file = join(dir, 'times.json');
    const args = JSON.stringify({ path: folder, hidden: false });
    execFileSync('hyperfine', ['-N', '--warmup', String(warmup), '--runs', String(runs), '--export-json', file,
      `${bin} call list_dir '${args}'`], { stdio: 'ignore' });
    return JSON.parse(readFileSync(file, 'utf8')).results[0].times.map((s) => s * 1000);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Each runs in the page (its text is sent to the window as it is); the
// window runs each as its own short script.
async function timeCall(path) {
  const t0 = performance.now();
  await window.tessel.backend.listDir(path, false);
  return performance.now() - t0;
}

// Scrolls top to bottom, one step per frame, recording frame intervals.
async function scrollFrames(maxFrames) {
  const list = document.querySelector('.pane[data-pane="0"] .list');
  const step = 4000;
  const frames = [];
  await new Promise((done) => {
    let last = performance.now();
    const tick = (now) => {
      frames.push(now - last);
      last = now;
      if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1 || frames.length >= maxFrames) return done();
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
  const rows = Number(document.querySelector('.pane[data-pane="0"] .info').textContent.replace(/\D/g, ''));
  return { rows, lastRow, frames };
}

// `run(fn, args)` runs a page function in one front door.
async function measure(runIn, maxFrames) {
  const run = (fn, args) => runIn(fn, args).catch((err) => {
    throw new Error(`${fn.name}: ${err.message ?? err}`);
  });
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  // One untimed call and navigation, then the machine left to settle.
  await run(timeCall, [folder]);
  await run(timeNavigation, [folder]);
  const quiet = await waitForQuiet();
  const listTimes = [];
  for (let i = 0; i < runs; i++) listTimes.push(await run(timeCall, [folder]));
  timeBackend(1, 2);
  const navTimes = [];
  const backendTimes = [];
  // Each timing starts on a settled machine: the window may still collect
  // garbage after a navigation, which would slow the backend's run.
  const settle = () => new Promise((r) => setTimeout(r, 300));
  for (let i = 0; i < runs; i++) {
    await settle();
    navTimes.push(await run(timeNavigation, [folder]));
    await settle();
    backendTimes.push(...timeBackend(2));
  }
  const { rows, lastRow, frames } = await run(scrollFrames, [maxFrames]);
  const sorted = [...frames].sort((a, b) => a - b);
  const listDirMs = median(listTimes);
  const firstRowsMs = median(navTimes);
  return {
    quiet,
    rows,
    lastRowDrawn: lastRow,
    listDirMs,
    firstRowsMs,
    backendMs: median(backendTimes),
    backendRuns: backendTimes.map(Math.round),
    // The page's own part: sorting, building and drawing the rows.
    ownMs: Math.max(0, firstRowsMs - listDirMs),
    listDirRuns: listTimes.map(Math.round),
    firstRowsRuns: navTimes.map(Math.round),
    frames: frames.length,
    frameMaxMs: sorted[sorted.length - 1],
    frameP95Ms: sorted[Math.floor(sorted.length * 0.95)],
    frameMeanMs: frames.reduce((a, b) => a + b, 0) / frames.length,
  };
}

async function inBrowser() {
  const { page, close } = await openServePage(bin, work, '/');
  try {
    const run = (fn, args) => page.evaluate(`(${fn})(...${JSON.stringify(args)})`);
    return await measure(run, 1e9);
  } finally {
    await close();
  }
}

async function inWindow() {
  const { run, close } = await openWindowPage(bin, work, '/');
  try {
    return await measure(run, windowFrames);
  } finally {
    await close();
  }
}

const result = {};
for (const door of doors.length ? doors : ['browser', 'window']) {
  try {
    result[door] = door === 'window' ? await inWindow() : await inBrowser();
  } catch (err) {
    result[door] = { error: String(err.message ?? err) };
  }
}
console.log(JSON.stringify(result));
