// The built-in text editor: a file's text in a text area, saved back in the
// encoding it was read in. Binary, oversized or unreadable files go to their
// default program instead. Closing with unsaved changes asks first: save,
// don't save, or cancel and go on editing.
import { editExternal, open, readText, writeText } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { icon } from '../icons';
import { EDITOR_MAX, editorStatus } from '../lib/views';
import { wordsFor } from '../model/words';
import { refreshAll } from '../navigation';
import { showError } from '../notice';
import { page } from '../state';
import type { TextHead } from '../backend/types';

interface Editable {
  name: string;
  path: string;
  is_dir: boolean;
}

/** Edits a file; resolves when the editor has closed and any save asked for is done. */
export async function openEditor(entry: Editable): Promise<void> {
  if (entry.is_dir) return;
  let head: TextHead | null = null;
  try {
    head = await readText(entry.path, EDITOR_MAX);
  } catch {
    head = null;
  }
  if (head === null || head.binary || head.truncated) {
    await open(entry.path).catch((err) => showError(messageOf(err)));
    return;
  }
  const encoding = head.encoding;
  let dirty = false;
  const area = el('textarea.editor-area', { spellcheck: false, 'aria-label': entry.name });
  area.value = head.text;
  const status = el('span.editor-status', null, editorStatus(encoding, 'clean'));
  const save = async (): Promise<boolean> => {
    try {
      await writeText(entry.path, area.value, encoding);
    } catch (err) {
      showError(messageOf(err));
      return false;
    }
    dirty = false;
    status.textContent = editorStatus(encoding, 'saved');
    refreshAll();
    return true;
  };
  area.addEventListener('input', () => {
    dirty = true;
    status.textContent = editorStatus(encoding, 'dirty');
  });
  const onKey = (e: KeyboardEvent): void => {
    if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 's') {
      e.preventDefault();
      void save();
    }
  };
  const title = `Edit ${entry.name}`;
  const body = el(
    'div.editor',
    null,
    el(
      'div.editor-head',
      null,
      el('h2', null, title),
      el('button.icon-btn', { type: 'button', title: 'Close (Esc)', 'aria-label': 'Close', html: icon('close'), onclick: () => void leave() }),
    ),
    area,
    el(
      'div.editor-foot',
      null,
      status,
      el(
        'button.btn',
        { type: 'button', onclick: () => void editExternal(entry.path).catch((err) => showError(messageOf(err))) },
        `Open in ${wordsFor(page.platform).textEditor}`,
      ),
      el('button.btn.primary', { type: 'button', onclick: () => void save() }, 'Save'),
    ),
  );
  // Leaving with unsaved changes asks; only "Don't save" or a save that
  // worked closes the editor, anything else goes back to the text.
  let asking = false;
  const leave = async (): Promise<void> => {
    if (!dirty) return handle.close(null);
    if (asking) return;
    asking = true;
    const answer = await askToSave(entry.name);
    asking = false;
    if (answer === 'discard' || (answer === 'save' && (await save()))) handle.close(null);
    else area.focus();
  };
  const handle = showDialog<null>(title, body, [], { full: true, onKey, onDismiss: () => void leave() });
  handle.root.classList.add('editor-dialog');
  area.focus();
  area.setSelectionRange(0, 0);
  await handle.done;
}

/** "Save changes?": 'save', 'discard', or null for Cancel (also Escape). */
function askToSave(name: string): Promise<'save' | 'discard' | null> {
  return showDialog<'save' | 'discard'>('Save changes?', el('p', null, `${name} has unsaved changes.`), [
    { label: "Don't save", value: 'discard' },
    { label: 'Cancel', value: null as unknown as 'save' },
    { label: 'Save', value: 'save', primary: true },
  ]).done;
}
