// Functions that run inside the page, in Chromium (page.evaluate) or in the
// window (sent as their text through WebDriver): each is self-contained.

// Opens `path` in the first pane through the page's registry, after opening
// "/" first, and times it from the command to the first frame drawn after the
// pane shows the folder loaded.
export async function timeNavigation(path) {
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  // A folder opened through the registry, done once the pane shows it loaded.
  const open = (target) =>
    new Promise((resolve) => {
      const bar = document.querySelector('.pane[data-pane="0"] .pathbar');
      const list = document.querySelector('.pane[data-pane="0"] .list');
      const shown = () => bar.dataset.path === target && list.getAttribute('aria-busy') === 'false';
      const watch = new MutationObserver(() => {
        if (!shown()) return;
        watch.disconnect();
        resolve();
      });
      watch.observe(list, { attributes: true, attributeFilter: ['aria-busy'] });
      window.tessel.commands.run('folder.open', { pane: 0, target });
    });
  await open('/');
  await frame();
  const t0 = performance.now();
  await open(path);
  await frame();
  const drawn = performance.now();
  if (document.querySelectorAll('.pane[data-pane="0"] .row').length === 0) throw new Error('no rows drawn');
  return drawn - t0;
}
