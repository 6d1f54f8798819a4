// An entry's facts as a definition list (the preview pane and Properties).
import { el } from '../dom';
import { entryDetailRows, type DetailEntry, type DetailRow } from '../lib/preview';

export function entryDetails(entry: DetailEntry, extra: readonly DetailRow[] = []): HTMLElement {
  return el(
    'dl.details',
    null,
    entryDetailRows(entry, extra).flatMap(([label, value]) => [el('dt', null, label), el('dd', null, value)]),
  );
}
