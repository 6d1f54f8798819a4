// The entries of the keyboard map and of moving files by clipboard: the
// shortcuts sheet, the page clipboard and "Copy path", tab stepping, opening
// and viewing the focused row, switching panes, and the F-key bar's own
// entries. Defined next to the built-in entries at start-up.
import { calcFolderSizes, setAdvanced } from '../display';
import { copyPaths, canTakeRows, pasteClipboard, setClipboard } from '../dnd/clipboard';
import { showShortcuts } from '../keyboard/shortcuts';
import { activatePane, openEntry, switchTab } from '../navigation';
import { viewOf } from '../pane_view';
import { page } from '../state';
import { commands, type Ctx } from './context';

const focusedRow = (c: Ctx) => c.tab.rows[c.tab.focus];

export function defineKeyboardCommands(): void {
  commands.define(
    { id: 'help.shortcuts', label: 'Keyboard shortcuts', icon: 'keyboard', run: () => void showShortcuts() },
    // The page clipboard
    { id: 'clipboard.copy', label: 'Copy', enabled: () => canTakeRows(), run: () => setClipboard(false) },
    { id: 'clipboard.cut', label: 'Cut', enabled: () => canTakeRows(), run: () => setClipboard(true) },
    {
      id: 'clipboard.paste',
      label: 'Paste',
      // Into the folder a menu was opened on, else the active tab's folder.
      enabled: (c) => (c.target ?? c.dir) !== null && page.clipboard !== null && page.clipboard.paths.length > 0,
      run: (c) => void pasteClipboard(c.target ?? c.dir),
    },
    { id: 'clipboard.copyPaths', label: 'Copy path', run: () => void copyPaths() },
    // Tabs and panes
    { id: 'tab.next', label: 'Next tab', run: (c) => switchTab(c.pane, c.pane.active + 1) },
    { id: 'tab.previous', label: 'Previous tab', run: (c) => switchTab(c.pane, c.pane.active - 1) },
    {
      id: 'pane.switch',
      label: 'Switch pane',
      // With one pane, Tab moves the keyboard focus as usual.
      run: (c) => {
        if (!page.settings.dual) return false;
        const other = page.panes[1 - c.pane.index];
        activatePane(other.index);
        viewOf(other).listEl.focus();
      },
    },
    // The focused row
    {
      // F3: a folder opens; a file opens in the viewer once the viewer is built.
      id: 'row.viewOrOpen',
      label: 'View',
      run: (c) => {
        const row = focusedRow(c);
        if (!row) return;
        if (row.is_dir) void openEntry(row, c.pane);
        else commands.run('file.view', c);
      },
    },
    {
      id: 'view.folderSizes',
      label: 'Calculate folder sizes',
      enabled: (c) => c.dir !== null,
      run: (c) => void calcFolderSizes(c.tab.rows.filter((r) => r.is_dir && r.inArchive === undefined), c.pane),
    },
    // The F-key bar's F10: always to Simple mode (the key toggles).
    { id: 'mode.simple', label: 'Simple', run: () => setAdvanced(false) },
  );
}
