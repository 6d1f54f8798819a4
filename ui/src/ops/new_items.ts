// "New folder" and "New text document" in the active tab's folder: a prompt,
// the backend creates the item, the list reloads with the new row selected,
// and the notice "Created <name>" offers Undo.
import { newItem } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { promptText } from '../dialog';
import { joinPath } from '../lib/paths';
import { loadPane } from '../navigation';
import { showError } from '../notice';
import { selectPath } from '../selection';
import { activePane, activeTab, currentDir, type Pane } from '../state';
import { checkName } from './flows';
import { freeFolderName } from './proposals';
import { showUndoNotice } from './undo';

async function create(pane: Pane, folder: string, typed: string, isFolder: boolean): Promise<void> {
  const name = typed.trim();
  try {
    const ref = await newItem(folder, name, isFolder);
    await loadPane(pane, false);
    selectPath(pane, joinPath(folder, name));
    if (ref) showUndoNotice(`Created ${name}`, ref.id);
  } catch (err) {
    showError(messageOf(err));
  }
}

/** Creates a folder, proposing "New folder" or the first free "New folder (n)". */
export async function newFolder(pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  const folder = currentDir(tab);
  if (folder === null) return;
  const proposal = freeFolderName(tab.all.map((r) => r.name));
  const name = await promptText('New folder', 'Folder name', proposal, { ok: 'Create', validate: checkName });
  if (name !== null) await create(pane, folder, name, true);
}

/** Creates an empty text file, proposing "New text document.txt". */
export async function newTextFile(pane: Pane = activePane()): Promise<void> {
  const folder = currentDir(activeTab(pane));
  if (folder === null) return;
  const name = await promptText('New text document', 'File name', 'New text document.txt', {
    ok: 'Create',
    validate: checkName,
    selectStem: true,
  });
  if (name !== null) await create(pane, folder, name, false);
}
