// The preview's entries of the command registry and its start-up: the view
// and edit commands, the pane's switch, and the viewer as the way files open.
import { commands, type Ctx } from '../commands/context';
import { openDir, setFileViewer } from '../navigation';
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
      enabled: (c) => focused(c) !== undefined,
      run: (c) => {
        const row = focused(c)!;
        if (row.is_dir) void openDir(row.path, c.pane);
        else openViewer(row, c.tab.rows);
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
