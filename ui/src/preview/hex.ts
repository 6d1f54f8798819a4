// The hex view: the file's bytes as hex dump lines, one page at a time; more
// pages only when "Load more" is pressed, so a large file is never read whole.
import { readHex } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { el } from '../dom';
import { hexLines, viewLimits } from '../lib/views';

export function hexView(path: string, full: boolean): HTMLElement {
  const page = viewLimits(full).hexPage;
  const block = el('pre.hex-block', { 'aria-label': 'Bytes' });
  const more = el('button.btn.small.hex-more', { type: 'button', hidden: true }, 'Load more');
  const root = el('div.hex-view', null, block, more);
  let next = 0;
  let first = true;
  let busy = false;
  const load = async (): Promise<void> => {
    if (busy) return;
    busy = true;
    more.disabled = true;
    try {
      const chunk = await readHex(path, next, page);
      const lines = hexLines(chunk.bytes, chunk.offset).join('\n');
      if (lines !== '') block.textContent = block.textContent === '' ? lines : `${block.textContent}\n${lines}`;
      next += chunk.bytes.length;
      more.hidden = !(next < chunk.size && chunk.bytes.length > 0);
    } catch (err) {
      if (first) block.textContent = messageOf(err);
      else more.title = messageOf(err);
    } finally {
      first = false;
      busy = false;
      more.disabled = false;
    }
  };
  more.addEventListener('click', () => void load());
  void load();
  return root;
}
