// The "Keyboard shortcuts" sheet: the keys and what they do, in a fixed
// order, with the words of the page's platform.
import { showDialog } from '../dialog';
import { el } from '../dom';
import { shortcutRows } from '../lib/chords';
import { page } from '../state';

export async function showShortcuts(): Promise<void> {
  const rows = shortcutRows(page.platform === 'posix');
  const table = el(
    'table.shortcuts',
    null,
    el('tbody', null, rows.map((r) => el('tr', null, el('th', { scope: 'row' }, el('kbd', null, r.keys)), el('td', null, r.action)))),
  );
  await showDialog('Keyboard shortcuts', table, [{ label: 'Close', value: true, primary: true }], { wide: true }).done;
}
