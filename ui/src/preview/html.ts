// A web page framed with the sandbox allowing same-origin only: its scripts
// never run.
import { assetUrl } from '../backend/api';
import { el } from '../dom';
import type { Shown } from './cant_show';

export function htmlView(entry: Shown): HTMLElement {
  const frame = el('iframe.pv-frame.white', { title: entry.name });
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.src = assetUrl(entry.path);
  return frame;
}
