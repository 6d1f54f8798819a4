// Every copy and move the page asks for (the destination dialog, the page
// clipboard, dragging, drops from other programs) becomes a job here: check
// which names exist in the destination (and, for folders that can merge,
// inside them), ask, queue the job.
import { mergeConflicts, queue } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { ConflictPolicy } from '../backend/types';
import { alreadyThere, transferLabel } from '../lib/transfer';
import { showError } from '../notice';
import { page } from '../state';
import { askConflicts } from './conflict';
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
  let choices: [string, ConflictPolicy][] = [];
  try {
    if (!there) {
      const found = await mergeConflicts(sources, dest);
      if (found.length > 0) {
        const answer = await askConflicts(found, dest);
        if (answer === null) return;
        ({ policy, choices } = answer);
      }
    }
    const spec = { kind, sources, dest, policy, label: transferLabel(kind, sources, dest), verify: page.settings.verifyCopies };
    trackTransfer(await queue(choices.length > 0 ? { ...spec, choices } : spec));
  } catch (err) {
    showError(messageOf(err));
  }
}
