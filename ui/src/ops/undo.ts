// Undo of one journal entry (the newest when no id is given): the backend's
// message as a notice and every pane reloaded, or its refusal as an error.
// Every place that offers to undo an entry (a notice, the jobs panel) says
// so here; once the entry is undone, or gone from the journal, each of its
// offers is withdrawn, so no button promises an undo that can't happen.
import { undo, undoEntry, undoList } from '../backend/commands';
import type { UndoRef } from '../backend/types';
import { messageOf } from '../backend/transport';
import { refreshAll } from '../navigation';
import { showError, showToast, type NoticeOptions } from '../notice';

const offers = new Map<number, Set<() => void>>();

/** Records an offer to undo entry `id`; `withdraw` takes the offer away. */
export function offerUndo(id: number, withdraw: () => void): void {
  let set = offers.get(id);
  if (!set) offers.set(id, (set = new Set()));
  set.add(withdraw);
}

function withdrawOffers(id: number): void {
  const set = offers.get(id);
  offers.delete(id);
  set?.forEach((withdraw) => withdraw());
}

// After an undo: every offer of an entry the journal no longer holds goes.
async function withdrawGone(): Promise<void> {
  if (offers.size === 0) return;
  let live: Set<number>;
  try {
    live = new Set((await undoList()).map((ref) => ref.id));
  } catch {
    return;
  }
  for (const id of [...offers.keys()]) if (!live.has(id)) withdrawOffers(id);
}

export async function runUndo(id?: number | null): Promise<void> {
  try {
    const message = await undo(id ?? null);
    if (id !== undefined && id !== null) withdrawOffers(id);
    showToast(message);
    refreshAll();
  } catch (err) {
    showError(messageOf(err));
  }
  await withdrawGone();
}

/**
 * Undo of any entry of the history, after the backend's checks: what changed
 * since is left alone and named in the message. The entry leaves the
 * history either way, unless the undo failed.
 */
export async function runUndoEntry(id: number): Promise<boolean> {
  let ok = false;
  try {
    const message = await undoEntry(id);
    ok = true;
    withdrawOffers(id);
    showToast(message);
    refreshAll();
  } catch (err) {
    showError(messageOf(err));
  }
  await withdrawGone();
  return ok;
}

/** A notice with an Undo button for entry `id`, withdrawn once the entry is undone. */
export function showUndoNotice(text: string, id: number, options: NoticeOptions = {}): void {
  const notice = showToast(text, { ...options, undo: () => void runUndo(id) });
  offerUndo(id, notice.dropActions);
}

/** The notice of a change done: with an Undo button when the journal kept the change. */
export function showDoneNotice(text: string, ref: UndoRef | null): void {
  if (ref) showUndoNotice(text, ref.id);
  else showToast(text);
}
