// The preview's entries of the command registry and its start-up: the view
// and edit commands, the pane's switch, and the viewer as the way files open.
import { commands, type Ctx } from '../commands/context';
import { setFileViewer } from '../navigation';
import { page, type Row } from '../state';
import { openEditor } from './editor';
import { installPreviewPane, togglePreview } from './pane';
import { openViewer } from './viewer';

const focused = (c: Ctx): Row | undefined => c.tab.rows[c.tab.focus];

export function definePreviewCommands(): void {
  commands.define(
    {
      id: 'file.view',
      label: 'View',
      icon: 'eye',
      // Views files only: the F-key bar's F3 does nothing on a folder (the
      // F3 key opens folders through its own command).
      enabled: (c) => focused(c)?.is_dir === false,
      run: (c) => {
        const row = focused(c);
        if (row && !row.is_dir) openViewer(row, c.tab.rows);
      },
    },
    {
      id: 'file.edit',
      label: 'Edit',
      icon: 'rename',
      enabled: (c) => focused(c) !== undefined && !focused(c)!.is_dir,
      run: (c) => void openEditor(focused(c)!),
    },
    {
      id: 'view.preview',
      label: 'Preview pane',
      icon: 'preview',
      checked: () => page.settings.preview,
      run: () => togglePreview(),
    },
  );
}

export function installPreview(): void {
  installPreviewPane();
  setFileViewer((row, list) => openViewer(row, list));
}
