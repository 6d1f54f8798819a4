// The page in Chromium against `tessel serve` while a copy of many small
// files runs with the jobs panel open: the frame times (aim: none over 50 ms)
// and how many progress events the panel took. Prints one JSON object.
// Usage: node page_jobs.mjs TESSEL_BIN SOURCE_FOLDER WORK_DIR
import { mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { openServePage } from './serve_page.mjs';

const [bin, source, work] = process.argv.slice(2);
const dest = mkdtempSync(join(work, 'page-jobs-dest-'));
const { page, close } = await openServePage(bin, work, dest);
try {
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
  await close();
  rmSync(dest, { recursive: true, force: true });
}
