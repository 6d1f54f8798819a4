// The text view: the head of a file as text with its encoding below; binary
// content turns into the hex view, and the viewer indents JSON.
import { readText } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { el } from '../dom';
import { textForView, textMeta, viewLimits } from '../lib/views';
import { hexView } from './hex';

export function textView(path: string, full: boolean, ext: string): HTMLElement {
  const block = el('pre.text-block', { class: full ? 'full' : '' });
  const meta = el('div.view-meta');
  const root = el('div.text-view', null, block, meta);
  readText(path, viewLimits(full).textMax).then(
    (head) => {
      if (head.binary) {
        root.replaceWith(hexView(path, full));
        return;
      }
      const shown = textForView(head.text, ext, full);
      block.textContent = shown;
      // The size of what was read: the text's length in UTF-8.
      const length = new TextEncoder().encode(head.text).length;
      meta.textContent = textMeta(head.encoding, head.truncated, length, head.size);
    },
    (err) => {
      block.textContent = messageOf(err);
    },
  );
  return root;
}
