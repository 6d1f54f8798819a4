// The registry entries of the file operations: copy and move to a folder,
// the page clipboard, delete, compress, extract, new items, renaming, undo,
// Properties, the Trash and the jobs panel. The command bar, the menus, the
// keys and the tooltips read them.
import { openWith } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { commands, type Ctx } from '../commands/context';
import { countNoun } from '../lib/format';
import { baseName } from '../lib/paths';
import { wordsFor } from '../model/words';
import { openEntry } from '../navigation';
import { showError } from '../notice';
import { focusedEntry, selectedEntries } from '../selection';
import { page } from '../state';
import { canTakeRows, copyPaths, pasteClipboard, setClipboard } from './clipboard';
import { compressSelection, deleteSelection, extractArchive, isArchiveRow, transferSelection } from './flows';
import { toggleJobs } from './jobs_panel';
import { keyboardMenu } from './menus';
import { multiRename } from './multi_rename';
import { newFolder, newTextFile } from './new_items';
import { showProperties } from './properties';
import { renameInPlace } from './rename_in_place';
import { openTrash } from './trash_place';
import { runUndo } from './undo';
import { openUndoHistory } from './undo_history';

const inFolder = (c: Ctx): boolean => c.tab.loc.kind === 'dir';
const onFiles = (c: Ctx): boolean => c.tab.loc.kind === 'dir' || c.tab.loc.kind === 'search';
const failed = (err: unknown) => showError(messageOf(err));

export function defineOpsCommands(): void {
  commands.define(
    { id: 'file.open', label: 'Open', icon: 'open', enabled: (c) => focusedEntry(c.pane) !== null, run: (c) => void openEntry(focusedEntry(c.pane)!, c.pane) },
    {
      id: 'file.openWith',
      label: 'Open with…',
      icon: 'app',
      enabled: (c) => onFiles(c) && focusedEntry(c.pane)?.is_dir === false,
      run: (c) => void openWith(focusedEntry(c.pane)!.path).catch(failed),
    },
    { id: 'list.menu', label: 'Menu', run: (c) => keyboardMenu(c.pane) },
    { id: 'file.newFolder', label: 'New folder', icon: 'newFolder', enabled: inFolder, run: (c) => void newFolder(c.pane) },
    { id: 'file.newTextFile', label: 'New text document', icon: 'text', enabled: inFolder, run: (c) => void newTextFile(c.pane) },
    {
      id: 'file.copyTo',
      label: 'Copy to',
      title: 'Copy to…',
      menu: 'Copy to…',
      icon: 'copy',
      enabled: (c) => c.tab.loc.kind !== 'pc',
      run: (c) => void transferSelection('copy', c.pane),
    },
    {
      id: 'file.moveTo',
      label: 'Move to',
      title: 'Move to…',
      menu: 'Move to…',
      icon: 'swap',
      enabled: (c) => c.tab.loc.kind !== 'pc',
      run: (c) => void transferSelection('move', c.pane),
    },
    {
      id: 'file.delete',
      label: 'Delete',
      title: () => wordsFor(page.platform).deleteToTrash,
      icon: 'trash',
      enabled: onFiles,
      run: (c) => void deleteSelection(false, c.pane),
    },
    { id: 'file.deletePermanently', label: 'Delete permanently', icon: 'trash', enabled: onFiles, run: (c) => void deleteSelection(true, c.pane) },
    { id: 'file.compress', label: 'Compress', title: 'Compress to ZIP', menu: 'Compress to ZIP…', icon: 'zip', enabled: inFolder, run: (c) => void compressSelection(c.pane) },
    {
      id: 'archive.extract',
      label: 'Extract…',
      icon: 'downloads',
      enabled: (c) => c.tab.loc.kind === 'archive' || isArchiveRow(focusedEntry(c.pane)),
      run: (c) => void extractArchive(false, c.pane),
    },
    {
      id: 'archive.extractAll',
      label: 'Extract everything…',
      icon: 'archive',
      enabled: (c) => c.tab.loc.kind === 'archive',
      run: (c) => void extractArchive(true, c.pane),
    },
    {
      id: 'file.multiRename',
      label: 'Multi-rename',
      title: 'Rename many files',
      menu: 'Multi-rename…',
      icon: 'sliders',
      advanced: true,
      enabled: (c) => onFiles(c) && selectedEntries(c.pane).length > 0,
      run: (c) => void multiRename(c.pane),
    },
    { id: 'file.properties', label: 'Properties', icon: 'info', enabled: (c) => focusedEntry(c.pane) !== null, run: (c) => void showProperties(focusedEntry(c.pane), c.pane) },
    { id: 'jobs.panel', label: 'Jobs', icon: 'queue', run: () => toggleJobs() },
    // One row is renamed in place; several open the multi-rename dialog.
    {
      id: 'file.rename',
      label: 'Rename',
      menu: (c) => (selectedEntries(c.pane).length > 1 ? 'Rename many…' : 'Rename'),
      icon: 'rename',
      run: (c) => (selectedEntries(c.pane).length > 1 ? void multiRename(c.pane) : renameInPlace(c.pane)),
    },
    // The top bar's Undo: the newest journal entry, its message as a notice.
    { id: 'edit.undo', label: 'Undo', icon: 'undo', run: () => void runUndo() },
    // Every change the history holds, any of them undone from there.
    { id: 'edit.undoHistory', label: 'Undo history', menu: 'Undo history…', icon: 'clock', run: () => void openUndoHistory() },
    // The page clipboard
    { id: 'clipboard.copy', label: 'Copy', enabled: () => canTakeRows(), run: () => setClipboard(false) },
    { id: 'clipboard.cut', label: 'Cut', enabled: () => canTakeRows(), run: () => setClipboard(true) },
    {
      id: 'clipboard.paste',
      label: 'Paste',
      // A row's menu pastes into that folder; the list's into its own.
      menu: (c) => (c.target !== undefined ? `Paste into ${baseName(c.target)}` : `Paste ${countNoun(page.clipboard?.paths.length ?? 0, 'item')}`),
      // Into the folder a menu was opened on, else the active tab's folder.
      enabled: (c) => (c.target ?? c.dir) !== null && page.clipboard !== null && page.clipboard.paths.length > 0,
      run: (c) => void pasteClipboard(c.target ?? c.dir),
    },
    { id: 'clipboard.copyPaths', label: 'Copy path', run: () => void copyPaths() },
    // The sidebar's Trash place.
    { id: 'trash.open', label: () => wordsFor(page.platform).trash, icon: 'trash', run: () => openTrash() },
  );
}
