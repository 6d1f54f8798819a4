// The panel shown where no renderer fits: the file's icon, why it can't be
// shown, what can open it, and buttons to open it elsewhere or see its bytes.
import { open, openWith } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { el } from '../dom';
import { cantShowMessage, iconClassOf, iconMarkup, type CantShowType } from '../lib/filetypes';
import { showError } from '../notice';

export interface Shown {
  name: string;
  path: string;
}

const failed = (err: unknown): void => showError(messageOf(err));

export function cantShowPanel(entry: Shown, type: CantShowType | undefined, onHex?: () => void): HTMLElement {
  const message = cantShowMessage(entry.name, type);
  return el(
    'div.cant-show',
    null,
    el('span.cant-icon', { html: iconMarkup(iconClassOf(entry.name, false)) }),
    el('h3.cant-title', null, message.title),
    el('p.cant-why', null, message.why),
    el('p.cant-needs', null, 'Open it with: ', el('b', null, message.needs)),
    el(
      'div.cant-actions',
      null,
      el('button.btn.primary', { type: 'button', onclick: () => void open(entry.path).catch(failed) }, 'Open in default app'),
      el('button.btn', { type: 'button', onclick: () => void openWith(entry.path).catch(failed) }, 'Open with…'),
      onHex && el('button.btn', { type: 'button', onclick: onHex }, 'Show bytes'),
    ),
  );
}
