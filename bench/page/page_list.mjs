// The page on a folder of many entries, through both front doors: Chromium
// against `tessel serve`, and the desktop window (its bridge) under Xvfb
// through WebKitWebDriver. For each: the time from navigation to the first
// rows drawn, the page's own list_dir call for the same folder (through the
// transport, expansion included), and the frame times while scrolling the
// whole list from top to bottom (in the window, its first frames). Prints one JSON object: { browser, window }
// (a door that cannot start here is an { error }).
// Usage: node page_list.mjs TESSEL_BIN FOLDER WORK_DIR [browser|window]...
import { openServePage } from './serve_page.mjs';
import { openWindowPage } from './window_page.mjs';

const [bin, folder, work, ...doors] = process.argv.slice(2);
const runs = Number(process.env.PAGE_RUNS ?? 3);
// Frames drawn under Xvfb are slow (software drawing): the window's scroll
// is sampled over its first frames only.
const windowFrames = Number(process.env.PAGE_WINDOW_FRAMES ?? 60);

// Runs in the page (its text is sent to the window as it is).
async function measure(path, runs, maxFrames) {
  const t = window.tessel;
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const listTimes = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await t.commands.listDir(path, false);
    listTimes.push(performance.now() - t0);
  }
  const navTimes = [];
  for (let i = 0; i < runs; i++) {
    await t.actions.openDir('/');
    await frame();
    const t0 = performance.now();
    await t.actions.openDir(path);
    await frame();
    const drawn = performance.now();
    if (document.querySelectorAll('.pane[data-pane="0"] .row').length === 0) throw new Error('no rows drawn');
    navTimes.push(drawn - t0);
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
  const sorted = [...frames].sort((a, b) => a - b);
  const listDirMs = median(listTimes);
  const firstRowsMs = median(navTimes);
  return {
    rows: t.actions.activeTab().rows.length,
    lastRowDrawn: lastRow,
    listDirMs,
    firstRowsMs,
    // The page's own part: sorting, building and drawing the rows.
    ownMs: Math.max(0, firstRowsMs - listDirMs),
    frames: frames.length,
    frameMaxMs: sorted[sorted.length - 1],
    frameP95Ms: sorted[Math.floor(sorted.length * 0.95)],
    frameMeanMs: frames.reduce((a, b) => a + b, 0) / frames.length,
  };
}

async function inBrowser() {
  const { page, close } = await openServePage(bin, work, '/');
  try {
    return await page.evaluate(`(${measure})(${JSON.stringify(folder)}, ${runs}, Infinity)`);
  } finally {
    await close();
  }
}

async function inWindow() {
  const { run, close } = await openWindowPage(bin, work, '/');
  try {
    return await run(measure, [folder, runs, windowFrames]);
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
