// The page in Chromium against `tessel serve` while a copy of many small
// files runs with the jobs panel open: the frame times (aim: none over 50 ms)
// and how many progress events the panel took. Prints one JSON object.
// Usage: node page_jobs.mjs TESSEL_BIN SOURCE_FOLDER WORK_DIR
import { mkdtempSync, rmSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { openFolder, openServePage } from './serve_page.mjs';

const [bin, source, work] = process.argv.slice(2);
const dest = mkdtempSync(join(work, 'page-jobs-dest-'));
const { page, close } = await openServePage(bin, work, dest);
try {
  // The source copied as a user does: selected, Ctrl+C, then pasted in the
  // destination (below, once the frames are being timed).
  await openFolder(page, dirname(source));
  await page.locator('.pane[data-pane="0"] .row').filter({ has: page.locator(`.nm:text-is("${basename(source)}")`) }).click();
  await page.keyboard.press('Control+c');
  await openFolder(page, dest);
  const result = await page.evaluate(async () => {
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
    t.commands.run('clipboard.paste');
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
  });
  console.log(JSON.stringify(result));
} finally {
  await close();
  rmSync(dest, { recursive: true, force: true });
}
