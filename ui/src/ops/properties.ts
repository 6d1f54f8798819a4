// "Properties" of a row: its icon, name and path, its facts, and for a
// folder what it contains (a drive's free space, a folder's measured size and
// counts, an archive folder's members).
import { folderSize, reveal } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { commands } from '../commands/context';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { icon } from '../icons';
import { countNoun, formatSize } from '../lib/format';
import { iconClassOf, iconMarkup } from '../lib/filetypes';
import { parentPath } from '../lib/paths';
import { entryDetailRows } from '../lib/preview';
import type { Row } from '../model/rows';
import { wordsFor } from '../model/words';
import { showError } from '../notice';
import { focusedEntry } from '../selection';
import { contextNow, activeTab, page, type Pane } from '../state';

/** "1.5 MB in 3 files, 1 folder". */
export const containsText = (bytes: number, files: number, dirs: number): string =>
  `${formatSize(bytes)} in ${countNoun(files, 'file')}, ${countNoun(dirs, 'folder')}`;

// What a folder inside an archive holds, from the listing the tab keeps.
function memberContents(pane: Pane, row: Row): string {
  const tab = activeTab(pane);
  const items = tab.kind === 'archive' ? (tab.arcItems?.items ?? []) : [];
  const prefix = `${row.path}/`;
  let bytes = 0;
  let files = 0;
  let dirs = 0;
  for (const it of items) {
    if (!it.path.startsWith(prefix)) continue;
    if (it.is_dir) dirs += 1;
    else {
      files += 1;
      bytes += it.size;
    }
  }
  return containsText(bytes, files, dirs);
}

/** Shows the Properties dialog of a row (default: the focused one). */
export async function showProperties(row: Row | null = focusedEntry(), pane: Pane = page.panes[page.active]): Promise<void> {
  if (!row) return;
  const member = row.inArchive !== undefined;
  const location = member ? row.inArchive! : (parentPath(row.path) ?? row.path);
  const facts = entryDetailRows(row, [['Location', location]]);
  const contains = el('dd.prop-contains', null, 'Calculating…');
  const list = el(
    'dl.props',
    null,
    facts.flatMap(([k, v]) => [el('dt', null, k), el('dd', null, v)]),
    row.is_dir && [el('dt', null, 'Contains'), contains],
  );
  const glyph = row.drive ? icon('drive') : iconMarkup(iconClassOf(row.name, row.is_dir));
  const body = el(
    'div.properties',
    null,
    el('div.prop-head', null, el('span.prop-icon', { html: glyph }), el('div', null, el('div.prop-name', null, row.name), el('div.muted.prop-path', null, row.path))),
    list,
  );
  const ctx = contextNow();
  const canChecksum = !row.is_dir && !member && commands.get('tools.checksums') !== undefined;
  const handle = showDialog<'reveal' | 'sums' | 'close'>('Properties', body, [
    { label: wordsFor({ path: member ? row.inArchive! : row.path }).showInFileManager, value: 'reveal' },
    ...(canChecksum ? [{ label: 'Checksums…', value: 'sums' as const }] : []),
    { label: 'Close', value: 'close', primary: true },
  ]);
  if (row.is_dir) {
    if (row.drive) contains.textContent = `${formatSize(row.drive.free)} free of ${formatSize(row.drive.total)}`;
    else if (member) contains.textContent = memberContents(pane, row);
    else
      folderSize(row.path).then(
        (s) => (contains.textContent = containsText(s.bytes, s.files, s.dirs)),
        (err) => (contains.textContent = messageOf(err)),
      );
  }
  const choice = await handle.done;
  if (choice === 'reveal') await reveal(member ? row.inArchive! : row.path).catch((err) => showError(messageOf(err)));
  else if (choice === 'sums') commands.run('tools.checksums', ctx);
}
