// The Trash, opened from the sidebar: what it holds (name, the folder it
// came from, when it was deleted), newest first. The items ticked can be
// put back where they came from, or deleted for good after a question; the
// whole Trash can be emptied after a question too. After each change the
// list is read again and the panes reload.
import { trashDelete, trashEmpty, trashList, trashRestore } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { TrashItem } from '../backend/types';
import { confirmDialog, showDialog } from '../dialog';
import { el } from '../dom';
import { icon } from '../icons';
import { countNoun, formatDate } from '../lib/format';
import { wordsFor } from '../model/words';
import { refreshAll } from '../navigation';
import { showError, showToast } from '../notice';
import { page } from '../state';

/** The Trash's name on this system: "Trash", or the Windows word. */
export const trashWord = (): string => wordsFor(page.platform).trash;

/** Opens the Trash dialog. */
export function openTrash(): void {
  const word = trashWord();
  const ticked = new Set<string>();
  let items: TrashItem[] = [];
  const all = el('input', { type: 'checkbox', 'aria-label': 'Select all' }) as HTMLInputElement;
  const tbody = el('tbody');
  const table = el(
    'table.trash-table',
    null,
    el('thead', null, el('tr', null, el('th.trash-tick', null, all), el('th', null, 'Name'), el('th', null, 'Original folder'), el('th', null, 'Date deleted'))),
    tbody,
  );
  const status = el('div.muted.trash-status', { 'aria-live': 'polite' });
  const restore = el('button.btn', { type: 'button' }, 'Restore') as HTMLButtonElement;
  const remove = el('button.btn.danger', { type: 'button' }, 'Delete for good') as HTMLButtonElement;
  const empty = el('button.btn.danger', { type: 'button' }, `Empty ${word}`) as HTMLButtonElement;
  const body = el('div.trash-place', null, el('div.trash-tools', null, restore, remove, el('span.jobs-gap'), empty), status, el('div.trash-list', null, table));

  const redraw = (): void => {
    for (const id of [...ticked]) if (!items.some((i) => i.id === id)) ticked.delete(id);
    tbody.replaceChildren(
      ...items.map((item) => {
        const box = el('input', { type: 'checkbox', checked: ticked.has(item.id), 'aria-label': `Select ${item.name}` }) as HTMLInputElement;
        box.addEventListener('change', () => {
          if (box.checked) ticked.add(item.id);
          else ticked.delete(item.id);
          redraw();
        });
        return el(
          'tr',
          { class: ticked.has(item.id) ? 'sel' : '', 'data-id': item.id },
          el('td.trash-tick', null, box),
          el('td.trash-name', { title: item.name }, el('span.trash-ico', { html: icon(item.is_dir ? 'folder' : 'file') }), item.name),
          el('td.trash-folder', { title: item.folder }, item.folder),
          el('td.trash-date', null, formatDate(item.deleted)),
        );
      }),
    );
    all.checked = items.length > 0 && ticked.size === items.length;
    restore.disabled = remove.disabled = ticked.size === 0;
    empty.disabled = items.length === 0;
    status.textContent =
      items.length === 0 ? `The ${word} is empty.` : `${countNoun(items.length, 'item')}${ticked.size > 0 ? ` · ${ticked.size} selected` : ''}`;
  };

  const reload = async (): Promise<void> => {
    try {
      items = await trashList();
    } catch (err) {
      items = [];
      showError(messageOf(err));
    }
    redraw();
  };

  // Runs one change, then reads the Trash again and reloads the panes.
  const change = async (run: () => Promise<string>): Promise<void> => {
    try {
      showToast(await run());
    } catch (err) {
      showError(messageOf(err));
    }
    await reload();
    refreshAll();
  };

  all.addEventListener('change', () => {
    ticked.clear();
    if (all.checked) for (const i of items) ticked.add(i.id);
    redraw();
  });
  restore.addEventListener('click', () => void change(() => trashRestore([...ticked])));
  remove.addEventListener('click', async () => {
    const n = ticked.size;
    const what = n === 1 ? `"${items.find((i) => ticked.has(i.id))?.name ?? ''}"` : countNoun(n, 'item');
    if (!(await confirmDialog('Delete for good', `Delete ${what} for good? This can't be undone.`, 'Delete for good', true))) return;
    await change(() => trashDelete([...ticked]));
  });
  empty.addEventListener('click', async () => {
    const text = `Delete all ${countNoun(items.length, 'item')} in the ${word} for good? This can't be undone.`;
    if (!(await confirmDialog(`Empty ${word}`, text, `Empty ${word}`, true))) return;
    await change(() => trashEmpty());
  });

  showDialog(word, body, [{ label: 'Close', value: 'close', primary: true }], { wide: true });
  status.textContent = 'Reading…';
  restore.disabled = remove.disabled = empty.disabled = true;
  void reload();
}
