// The office view: the words of a document, as the backend pulls them out.
import { officeText } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { el } from '../dom';
import { icon } from '../icons';
import type { FileType } from '../lib/filetypes';
import { officeViewNote, PANE_OFFICE_CHARS } from '../lib/preview';
import type { Shown } from './cant_show';

/** The info note above a view, or null without text. */
export function infoNote(text: string | null): HTMLElement | null {
  return text === null ? null : el('div.view-note', null, el('span.note-glyph', { html: icon('info') }), el('span', null, text));
}

export function officeView(entry: Shown, type: FileType | undefined, full: boolean): HTMLElement {
  const block = el('div.office-text', null, 'Reading document…');
  officeText(entry.path).then(
    (text) => {
      block.textContent = full ? text : text.slice(0, PANE_OFFICE_CHARS);
    },
    (err) => {
      block.textContent = messageOf(err);
    },
  );
  return el('div.office-view', null, infoNote(officeViewNote(type)), block);
}
