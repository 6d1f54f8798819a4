// Every copy and move the page asks for (the destination dialog, the page
// clipboard, dragging, drops from other programs) becomes a job here: check
// which names exist in the destination, ask once, queue the job.
import { conflicts, queue } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { ConflictPolicy } from '../backend/types';
import { alreadyThere, transferLabel } from '../lib/transfer';
import { showError } from '../notice';
import { askConflictPolicy } from './conflict';
import { trackTransfer } from './jobs_panel';

/**
 * Copies or moves the sources into `dest`. A move of items already there does
 * nothing; a copy of them keeps both without asking. A failure of the check
 * or of queueing is shown as an error notice; what happens next follows from
 * the job's events.
 */
export async function queueTransfer(kind: 'copy' | 'move', sources: string[], dest: string): Promise<void> {
  if (sources.length === 0) return;
  const there = alreadyThere(sources, dest);
  if (there && kind === 'move') return;
  let policy: ConflictPolicy = 'keep_both';
  try {
    if (!there) {
      const names = await conflicts(sources, dest);
      if (names.length > 0) {
        const choice = await askConflictPolicy(names, dest);
        if (choice === null) return;
        policy = choice;
      }
    }
    trackTransfer(await queue({ kind, sources, dest, policy, label: transferLabel(kind, sources, dest) }));
  } catch (err) {
    showError(messageOf(err));
  }
}
