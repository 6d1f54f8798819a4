// The "Undo history" panel: every change the history holds, newest first,
// each with its label, item count and time, and an Undo button that undoes
// that change whatever its place in the list. Entries whose items are all
// gone are dimmed with the reason. Up and Down move between the rows'
// buttons; the list is read again after each undo, since another Tessel
// process may share the history.
import { undoHistory } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { HistoryEntry, UndoHistory } from '../backend/types';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { focusAfterRemoval, historyRowText } from '../lib/undo_history';
import { showError } from '../notice';
import { runUndoEntry } from './undo';

let open = false;

export async function openUndoHistory(): Promise<void> {
  if (open) return;
  let history: UndoHistory;
  try {
    history = await undoHistory();
  } catch (err) {
    showError(messageOf(err));
    return;
  }
  open = true;
  const problem = el('p.history-problem', { role: 'note' });
  const list = el('ul.history-list', { 'aria-label': 'Changes, newest first' });
  const empty = el('p.history-empty', null, 'Nothing to undo.');
  let entries: HistoryEntry[] = [];
  let busy = false;

  const buttons = (): HTMLButtonElement[] => [...list.querySelectorAll<HTMLButtonElement>('button.history-undo')];
  const focusEntry = (id: number | null): void => {
    const target = buttons().find((b) => Number(b.dataset.id) === id) ?? buttons()[0];
    (target ?? dialog.root).focus({ preventScroll: false });
  };

  const render = (next: UndoHistory): void => {
    entries = next.entries;
    problem.textContent = next.problem ?? '';
    problem.hidden = next.problem === null;
    empty.hidden = entries.length > 0;
    list.replaceChildren(
      ...entries.map((entry) => {
        const text = historyRowText(entry);
        return el(
          'li.history-row',
          { class: entry.gone !== null ? 'gone' : '', 'data-id': entry.id },
          el(
            'div.history-text',
            null,
            el('span.history-label', null, text.label),
            el('span.history-meta', null, text.meta),
            text.gone !== null && el('span.history-gone', null, text.gone),
          ),
          el(
            'button.btn.history-undo',
            { type: 'button', 'data-id': entry.id, 'aria-label': text.action, onclick: () => void undoOne(entry.id) },
            'Undo',
          ),
        );
      }),
    );
  };

  const undoOne = async (id: number): Promise<void> => {
    if (busy) return;
    busy = true;
    const before = entries.map((e) => e.id);
    await runUndoEntry(id);
    try {
      render(await undoHistory());
    } catch (err) {
      showError(messageOf(err));
    }
    busy = false;
    focusEntry(focusAfterRemoval(before, entries.map((e) => e.id), id) ?? id);
  };

  const onKey = (e: KeyboardEvent): void => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    const all = buttons();
    const at = all.indexOf(document.activeElement as HTMLButtonElement);
    if (all.length === 0) return;
    e.preventDefault();
    const next = at < 0 ? 0 : Math.min(all.length - 1, Math.max(0, at + (e.key === 'ArrowDown' ? 1 : -1)));
    all[next].focus();
  };

  render(history);
  const dialog = showDialog('Undo history', el('div.history', null, problem, empty, list), [{ label: 'Close', value: true }], {
    wide: true,
    onKey,
  });
  focusEntry(entries[0]?.id ?? null);
  await dialog.done;
  open = false;
}
