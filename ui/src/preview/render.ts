// The one renderer of the preview pane and the viewer: picks how a file is
// shown by its preview kind (asking the sniffer only when the name doesn't
// settle it) and hands it to the module for that kind.
import { sniff } from '../backend/commands';
import { el } from '../dom';
import type { PreviewKind } from '../lib/filetypes';
import { resolvePreviewKind, textViewNote, type PreviewChoice } from '../lib/preview';
import { archiveView } from './archive';
import { cantShowPanel } from './cant_show';
import { fontView } from './font';
import { hexView } from './hex';
import { htmlView } from './html';
import { audioView, imageView, videoView } from './media';
import { infoNote, officeView } from './office';
import { pdfView } from './pdf';
import { tableView } from './table';
import { textView } from './text';

export type ViewMode = 'auto' | 'text' | 'hex';

export interface ViewEntry {
  name: string;
  path: string;
  ext: string;
}

export interface ViewOptions {
  onBrowseArchive?: () => void;
  onHex?: () => void;
}

function byKind(entry: ViewEntry, choice: PreviewChoice, full: boolean, options: ViewOptions): HTMLElement {
  const { type } = choice;
  const kind: PreviewKind = choice.kind;
  switch (kind) {
    case 'image':
      return imageView(entry, type);
    case 'video':
      return videoView(entry, type);
    case 'audio':
      return audioView(entry, type);
    case 'pdf':
      return pdfView(entry, full);
    case 'html':
      return htmlView(entry);
    case 'csv':
      return tableView(entry.path, full);
    case 'office':
      return officeView(entry, type, full);
    case 'archive':
      return archiveView(entry, options.onBrowseArchive);
    case 'font':
      return fontView(entry);
    case 'text': {
      const note = infoNote(textViewNote(type));
      const view = textView(entry.path, full, entry.ext);
      return note === null ? view : el('div.noted', null, note, view);
    }
    case 'none':
      return cantShowPanel(entry, type, options.onHex);
  }
}

/** The view of a file in a mode; it fills itself in as its data arrives. */
export function renderView(entry: ViewEntry, mode: ViewMode, full: boolean, options: ViewOptions = {}): HTMLElement {
  const root = el('div.view-body', { class: full ? 'full' : '' });
  if (mode === 'hex') {
    root.append(hexView(entry.path, full));
    return root;
  }
  if (mode === 'text') {
    root.append(textView(entry.path, full, entry.ext));
    return root;
  }
  const wait = el('div.view-wait', null, 'Opening…');
  root.append(wait);
  void resolvePreviewKind(entry, sniff).then((choice) => {
    root.dataset.kind = choice.kind;
    wait.replaceWith(byKind(entry, choice, full, options));
  });
  return root;
}
