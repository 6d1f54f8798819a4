// Files dropped on the window by other programs. The window reports the
// pointer over it, the drop with the files' paths, and the pointer leaving;
// the target under the pointer is highlighted as for an in-page drag, and a
// drop always copies into the folder it stands for (the active tab's folder
// where no target is under the pointer).
import { onFileDrop } from '../backend/api';
import type { FileDrop } from '../backend/transport';
import { showToast } from '../notice';
import { queueTransfer } from './transfer';
import { currentDir } from '../state';
import { dropFolderOf, dropTargetAt, highlight } from './drag';

/**
 * Handles one report of the window. Its position is in the web view's own
 * coordinates, which are the page's CSS pixels (the page zooms by a CSS
 * variable, never by the view's zoom level).
 */
export function onWindowDrop(d: FileDrop): void {
  if (d.type === 'over') {
    highlight(dropTargetAt(d.x, d.y));
  } else if (d.type === 'leave') {
    highlight(null);
  } else if (d.type === 'drop' && d.paths.length > 0) {
    highlight(null);
    const dest = dropFolderOf(dropTargetAt(d.x, d.y)) ?? currentDir();
    if (dest === null) showToast('Drop files on a folder to copy them there.');
    else void queueTransfer('copy', d.paths, dest);
  }
}

export function installWindowDrops(): () => void {
  return onFileDrop(onWindowDrop);
}
