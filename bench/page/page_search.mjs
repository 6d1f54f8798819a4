// The page in Chromium against `tessel serve` while a name search streams
// every entry of a large folder into a search tab: time to the first rows
// drawn, time to the final event, and the frame times in between. Prints one
// JSON object. Usage: node page_search.mjs TESSEL_BIN FOLDER WORK_DIR
import { openServePage } from './serve_page.mjs';

const [bin, folder, work] = process.argv.slice(2);
const { page, close } = await openServePage(bin, work, folder);
try {
  // The search box never limits a search and the backend stops at 20,000
  // results: the bench asks for all of them on the wire.
  await page.route('**/call/search_start', (route) => {
    const args = route.request().postDataJSON();
    route.continue({ postData: JSON.stringify({ ...args, opts: { ...args.opts, max_results: 200000 } }) });
  });
  await page.fill('input.search-box', '*');
  const result = await page.evaluate(async () => {
    const bar = document.querySelector('.pane[data-pane="0"] .pathbar');
    const searching = () => bar.dataset.kind === 'search';
    // A search tab's crumb ends in " …" while results still come.
    const finished = () => searching() && !bar.querySelector('.crumb.search')?.textContent.endsWith(' …');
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
        if (first === null && searching() && rows() > 0) first = now - t0;
        if (finished()) {
          done = now - t0;
          return resolve();
        }
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      window.tessel.commands.run('search.start');
    });
    const sorted = [...frames].sort((a, b) => a - b);
    return {
      results: Number(document.querySelector('.pane[data-pane="0"] .info').textContent.replace(/\D/g, '')),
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
