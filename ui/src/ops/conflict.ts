// The conflict dialog: some of the items being copied or moved already exist
// in the destination; the user picks what happens to them.
import type { ConflictPolicy } from '../backend/types';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { countNoun } from '../lib/format';
import { baseName } from '../lib/paths';
import { wordsFor } from '../model/words';

/** How many names the dialog lists before "and <n> more". */
export const CONFLICT_LIST_LIMIT = 8;

/** The dialog's title: "3 items already in Photos". */
export function conflictTitle(names: readonly string[], dest: string): string {
  return `${countNoun(names.length, 'item')} already in ${baseName(dest) || dest}`;
}

/**
 * Asks what to do with names that already exist in `dest`: "replace",
 * "keep_both", "skip", or null when the dialog was cancelled or closed
 * (the transfer is then abandoned).
 */
export async function askConflictPolicy(names: string[], dest: string): Promise<ConflictPolicy | null> {
  const shown = names.slice(0, CONFLICT_LIST_LIMIT);
  const more = names.length - shown.length;
  const body = el(
    'div.conflict',
    null,
    el('p', null, 'What should Tessel do with these?'),
    el(
      'ul.conflict-names',
      null,
      shown.map((n) => el('li', null, n)),
    ),
    more > 0 && el('div.muted.conflict-more', null, `and ${more} more`),
    el('p.muted.conflict-note', null, wordsFor({ path: dest }).replacedGoToTrash),
  );
  const choice = await showDialog<ConflictPolicy>(conflictTitle(names, dest), body, [
    { label: 'Cancel', value: null as unknown as ConflictPolicy },
    { label: 'Skip them', value: 'skip' },
    { label: 'Keep both', value: 'keep_both' },
    { label: 'Replace', value: 'replace', primary: true },
  ]).done;
  return choice ?? null;
}
