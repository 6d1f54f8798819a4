// The "Copy to…"/"Move to…" destination dialog: a folder field proposed from
// the other pane or the recent folders, chips of the favorites and recent
// folders, and, inside the window, "Browse…" through the system's chooser;
// in a browser a small folder tree instead. The field completes folders.
import { pickFolder } from '../backend/api';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { baseName, normalizePath, parentPath, samePath } from '../lib/paths';
import { transferWhat } from '../lib/transfer';
import { attachFolderCompletion } from '../path_completion';
import { activeTab, currentDir, otherPane, page } from '../state';
import { folderBrowser } from './folder_browser';

/** How many favorite and recent folders the dialog offers as chips. */
export const DESTINATION_CHIPS = 8;

/** The folder the dialog proposes: the other pane's, else a recent one not holding a source, else the active tab's. */
export function initialDestination(sources: readonly string[], other: string | null, recent: readonly string[], here: string | null): string {
  if (other !== null) return other;
  const parents = sources.map((s) => parentPath(s) ?? '');
  const fresh = recent.find((r) => !parents.some((p) => samePath(p, r)));
  return fresh ?? here ?? '';
}

/** The chips: favorites, then recent folders, without repeats, at most eight. */
export function destinationChips(favorites: readonly string[], recent: readonly string[]): string[] {
  const out: string[] = [];
  for (const p of [...favorites, ...recent]) {
    if (out.length >= DESTINATION_CHIPS) break;
    if (!out.some((q) => samePath(q, p))) out.push(p);
  }
  return out;
}

/** Asks where to copy or move the sources; the folder, or null when cancelled. */
export async function chooseDestination(kind: 'copy' | 'move', sources: string[]): Promise<string | null> {
  const other = otherPane();
  const otherDir = other ? currentDir(activeTab(other)) : null;
  const initial = initialDestination(sources, otherDir, page.settings.recent, currentDir());
  const field = el('input.field.dest-field', { type: 'text', value: initial, spellcheck: false, 'aria-label': 'To this folder:' });
  const put = (path: string): void => {
    field.value = path;
    field.focus();
  };
  const browse =
    page.inShell &&
    el(
      'button.btn.dest-browse',
      {
        type: 'button',
        onclick: async () => {
          const chosen = await pickFolder('Choose a folder').catch(() => null);
          if (chosen) put(chosen);
        },
      },
      'Browse…',
    );
  // In a browser, where no system chooser exists, a small folder tree.
  const tree = !page.inShell ? folderBrowser(normalizePath(initial) || '/', (path) => (field.value = path)) : null;
  const chips = destinationChips(page.settings.favorites, page.settings.recent).map((p) =>
    el('button.chip', { type: 'button', title: p, onclick: () => put(p) }, baseName(p) || p),
  );
  const body = el(
    'div.dest',
    null,
    el('label.field-label', null, 'To this folder:'),
    el('div.dest-row', null, field, browse),
    chips.length > 0 && el('div.chips.dest-chips', null, chips),
    tree?.root,
  );
  const completeKey = attachFolderCompletion(field as HTMLInputElement);
  const key = kind === 'copy' ? 'F5' : 'F6';
  const handle = showDialog<'go'>(
    `${kind === 'copy' ? 'Copy' : 'Move'} ${transferWhat(sources)}`,
    body,
    [
      { label: 'Cancel', value: null as unknown as 'go' },
      { label: `${kind === 'copy' ? 'Copy' : 'Move'} (${key})`, value: 'go', primary: true },
    ],
    {
      onKey: (e) => {
        if (e.target === field) completeKey(e);
        if (e.key === key && !e.ctrlKey && !e.altKey && !e.metaKey) {
          e.preventDefault();
          handle.close('go');
        }
      },
    },
  );
  field.select();
  if ((await handle.done) !== 'go') return null;
  const dest = normalizePath(field.value);
  return dest === '' ? null : dest;
}
