// The conflict dialogs: some of the items being copied or moved already exist
// in the destination; the user picks what happens to them. A folder meeting a
// folder can merge: its contents go in, and each file that meets a file of
// its name is asked about once more, with both sizes and dates.
import type { ConflictPolicy, MergeConflict } from '../backend/types';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { countNoun, formatDate, formatSize } from '../lib/format';
import { baseName, joinPath } from '../lib/paths';
import { wordsFor } from '../model/words';

/** How many names the dialog lists before "and <n> more". */
export const CONFLICT_LIST_LIMIT = 8;

/** What a transfer does with the names already taken: its policy and the answers for single targets. */
export interface ConflictAnswer {
  policy: ConflictPolicy;
  choices: [string, ConflictPolicy][];
}

/** The dialog's title: "3 items already in Photos". */
export function conflictTitle(names: readonly string[], dest: string): string {
  return `${countNoun(names.length, 'item')} already in ${baseName(dest) || dest}`;
}

const bothFolders = (c: MergeConflict): boolean => c.is_dir && c.dest_is_dir;

// "12 KB, Mar 4, 2025 9:05 AM" (a folder shows its date alone).
function facts(isDir: boolean, size: number, modified: number): string {
  const date = formatDate(modified);
  if (isDir) return date === '' ? 'Folder' : `Folder, ${date}`;
  return date === '' ? formatSize(size) : `${formatSize(size)}, ${date}`;
}

function sides(c: MergeConflict): HTMLElement {
  return el(
    'div.conflict-sides.muted',
    null,
    el('div', null, `New: ${facts(c.is_dir, c.size, c.modified)}`),
    el('div', null, `Already there: ${facts(c.dest_is_dir, c.dest_size, c.dest_modified)}`),
  );
}

/**
 * Asks what to do with the items of `found` that exist in `dest`: "replace",
 * "keep_both", "skip" or, when a folder meets a folder, "merge" (then the
 * default); null when the dialog was cancelled or closed (the transfer is
 * then abandoned).
 */
export async function askConflictPolicy(found: MergeConflict[], dest: string): Promise<ConflictPolicy | null> {
  const shown = found.slice(0, CONFLICT_LIST_LIMIT);
  const more = found.length - shown.length;
  const folders = found.some(bothFolders);
  const body = el(
    'div.conflict',
    null,
    el('p', null, 'What should Tessel do with these?'),
    el(
      'ul.conflict-names',
      null,
      shown.map((c) => el('li', null, el('span.conflict-name', null, c.rel), sides(c))),
    ),
    more > 0 && el('div.muted.conflict-more', null, `and ${more} more`),
    folders && el('p.muted.conflict-note', null, 'Merge puts the folders’ contents in and asks about each file that is already there.'),
    el('p.muted.conflict-note', null, wordsFor({ path: dest }).replacedGoToTrash),
  );
  const choice = await showDialog<ConflictPolicy>(
    conflictTitle(
      found.map((c) => c.rel),
      dest,
    ),
    body,
    [
      { label: 'Cancel', value: null as unknown as ConflictPolicy },
      { label: 'Skip them', value: 'skip' },
      { label: 'Keep both', value: 'keep_both' },
      { label: 'Replace', value: 'replace', primary: !folders },
      ...(folders ? [{ label: 'Merge', value: 'merge' as ConflictPolicy, primary: true }] : []),
    ],
  ).done;
  return choice ?? null;
}

interface FileAnswer {
  policy: ConflictPolicy;
  all: boolean;
}

// One file that meets a file of its name inside a merge (or beside the
// merged folders): both sides' size and date, the four answers, and "apply
// to all" for the ones still to come.
async function askFile(c: MergeConflict, dest: string, left: number): Promise<FileAnswer | null> {
  const all = el('input', { type: 'checkbox' });
  const name = baseName(c.rel);
  const body = el(
    'div.conflict',
    null,
    el('p', null, `${name} is already in ${c.rel.includes('/') ? c.rel.slice(0, c.rel.lastIndexOf('/')) : baseName(dest) || dest}.`),
    sides(c),
    left > 0 && el('label.check.conflict-all', null, all, `Do the same for the other ${countNoun(left, 'file')}`),
    el('p.muted.conflict-note', null, wordsFor({ path: dest }).replacedGoToTrash),
  );
  const handle = showDialog<ConflictPolicy>(`Replace ${name}?`, body, [
    { label: 'Cancel', value: null as unknown as ConflictPolicy },
    { label: 'Skip', value: 'skip' },
    { label: 'Keep both', value: 'keep_both' },
    { label: 'Replace', value: 'replace', primary: true },
  ]);
  // The answer, not the check box, has the first focus.
  handle.root.querySelector<HTMLElement>('.dlg-foot .btn.primary')?.focus();
  const policy = await handle.done;
  return policy ? { policy, all: all.checked } : null;
}

// The target path of a conflict: `dest` joined with each part of `rel`.
const targetOf = (dest: string, rel: string): string => rel.split('/').reduce((path, part) => joinPath(path, part), dest);

/**
 * Asks about every conflict a copy or move into `dest` meets: once for the
 * items given, then, when they merge, once for each file that is already
 * there (until "apply to all"). Null abandons the transfer.
 */
export async function askConflicts(found: MergeConflict[], dest: string): Promise<ConflictAnswer | null> {
  const top = found.filter((c) => !c.rel.includes('/'));
  const policy = await askConflictPolicy(top, dest);
  if (policy === null) return null;
  if (policy !== 'merge') return { policy, choices: [] };
  const files = found.filter((c) => !bothFolders(c));
  const choices: [string, ConflictPolicy][] = [];
  for (let i = 0; i < files.length; i++) {
    const answer = await askFile(files[i], dest, files.length - i - 1);
    if (answer === null) return null;
    const answered = answer.all ? files.slice(i) : [files[i]];
    for (const c of answered) choices.push([targetOf(dest, c.rel), answer.policy]);
    if (answer.all) break;
  }
  return { policy, choices };
}
