// The page clipboard (paths taken by Copy or Cut, pasted by a copy or move
// job) and "Copy path", which puts the paths as text on the system
// clipboard. File contents never go on the system clipboard.
import { clipboardNotice, pathsCopiedNotice, pathsText } from '../lib/transfer';
import { invalidate } from '../model/store';
import { showToast } from '../notice';
import { queueTransfer } from './transfer';
import { selectedPaths } from '../selection';
import { activePane, activeTab, currentDir, page } from '../state';

/** Whether the active tab's rows can be taken: not on This PC, not inside an archive. */
export function canTakeRows(): boolean {
  const kind = activeTab().loc.kind;
  return kind === 'dir' || kind === 'search';
}

/** Copy (cut false) or cut the selection to the page clipboard. */
export function setClipboard(cut: boolean): void {
  if (!canTakeRows()) return;
  const paths = selectedPaths();
  if (paths.length === 0) return;
  page.clipboard = { cut, paths };
  showToast(clipboardNotice(cut, paths));
  for (const pane of page.panes) invalidate('marks', pane.index);
  invalidate('status');
  invalidate('commands');
}

/**
 * Pastes the page clipboard into a folder (the active tab's by default). A
 * cut is emptied before anything is asked, so a cancelled conflict dialog
 * still leaves it empty; a copy stays for the next paste.
 */
export async function pasteClipboard(folder: string | null = currentDir()): Promise<void> {
  const clip = page.clipboard;
  if (clip === null || clip.paths.length === 0 || folder === null) return;
  if (clip.cut) {
    page.clipboard = null;
    for (const pane of page.panes) invalidate('marks', pane.index);
    invalidate('status');
    invalidate('commands');
  }
  await queueTransfer(clip.cut ? 'move' : 'copy', clip.paths, folder);
}

/** Puts the selected (or focused) paths on the system clipboard, one per line. */
export async function copyPaths(): Promise<void> {
  const paths = selectedPaths(activePane());
  if (paths.length === 0) return;
  try {
    await navigator.clipboard.writeText(pathsText(paths));
  } catch {
    // The system refused (the window lacks focus, no permission): no notice.
    return;
  }
  showToast(pathsCopiedNotice(paths.length));
}
