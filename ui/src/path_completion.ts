// Folder completion for a field that takes a typed path (the path bar's
// typed path, the "Copy to…" field): a drop-down of the folders that fit
// what is typed, and Tab completing as far as they agree. Folders only;
// a folder that can't be read offers nothing.
import { listDir } from './backend/commands';
import type { Entry } from './backend/types';
import { el } from './dom';
import { completionParts, matchingNames, tabCompletion } from './lib/completion';
import { isWinPath } from './lib/paths';
import { page } from './state';

/** The most folders the drop-down lists. */
const OFFERED = 50;

let lists = 0;

/**
 * Adds folder completion to a field; the drop-down goes beside it. Answers
 * the field's key handler, for a dialog (whose own handler keeps key
 * presses from reaching the field's listeners) to hand its keys to.
 */
export function attachFolderCompletion(input: HTMLInputElement): (e: KeyboardEvent) => void {
  const list = el('datalist', { id: `folder-completion-${++lists}` });
  input.setAttribute('list', list.id);
  input.setAttribute('autocomplete', 'off');
  input.after(list);
  // The subfolders of the folder typed into, asked once per folder.
  let asked = '';
  let folders: Promise<string[]> = Promise.resolve([]);
  const foldersOf = (folder: string): Promise<string[]> => {
    if (folder !== asked) {
      asked = folder;
      folders = listDir(folder, page.settings.hidden).then(
        (entries: Entry[]) => entries.filter((e) => e.is_dir).map((e) => e.name),
        () => [],
      );
    }
    return folders;
  };
  const matches = async (text: string): Promise<string[]> => {
    const parts = completionParts(text);
    if (!parts) return [];
    return matchingNames(await foldersOf(parts.folder), parts.prefix, isWinPath(text));
  };
  const offer = async (): Promise<void> => {
    const text = input.value;
    const parts = completionParts(text);
    const names = (await matches(text)).slice(0, OFFERED);
    if (input.value !== text || !parts) return;
    list.replaceChildren(...names.map((n) => el('option', { value: parts.folder + n })));
  };
  input.addEventListener('input', () => void offer());
  input.addEventListener('focus', () => void offer());
  const onKey = (e: KeyboardEvent): void => {
    if (e.key !== 'Tab' || e.shiftKey || e.ctrlKey || e.altKey || e.metaKey || !completionParts(input.value)) return;
    // The field keeps the focus: Tab completes here.
    e.preventDefault();
    const text = input.value;
    void matches(text).then((names) => {
      if (input.value !== text) return;
      const done = tabCompletion(text, names, isWinPath(text));
      if (done === null) return;
      input.value = done;
      input.setSelectionRange(done.length, done.length);
      void offer();
    });
  };
  input.addEventListener('keydown', onKey);
  return onKey;
}
