// The page in Chromium against `tessel serve` while a name search streams
// every entry of a large folder into a search tab: time to the first rows
// drawn, time to the final event, and the frame times in between. Prints one
// JSON object. Usage: node page_search.mjs TESSEL_BIN FOLDER WORK_DIR
import { openServePage } from './serve_page.mjs';

const [bin, folder, work] = process.argv.slice(2);
const { page, close } = await openServePage(bin, work, folder);
try {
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
  await close();
}
