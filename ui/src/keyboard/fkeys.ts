// The F-key bar of Advanced mode: nine buttons under the command line, each
// running a command of the registry. A button whose command is not built,
// or can't run now, is disabled. Pressing a button leaves the focus where it
// was (on the list), as a key press would.
import { commands } from '../commands/context';
import { el } from '../dom';
import { FKEY_BAR } from '../lib/chords';
import { subscribe } from '../model/store';
import { frame } from '../regions';
import { contextNow, page } from '../state';

/** The command each button runs. F3 views a file (and does nothing on a folder); F10 always goes to Simple. */
export const FKEY_COMMANDS: Record<string, string> = {
  F2: 'file.rename',
  F3: 'file.view',
  F4: 'file.edit',
  F5: 'file.copyTo',
  F6: 'file.moveTo',
  F7: 'file.newFolder',
  F8: 'file.delete',
  F9: 'view.dual',
  F10: 'mode.simple',
};

const buttons: [HTMLButtonElement, string][] = [];

/** Builds the bar once; its buttons follow the commands' state from then on. */
export function buildFKeyBar(): void {
  const root = frame.fkeys;
  if (!root) return;
  buttons.length = 0;
  root.replaceChildren(
    ...FKEY_BAR.map(({ key, label }) => {
      const id = FKEY_COMMANDS[key];
      const button = el(
        'button.fkey',
        {
          type: 'button',
          onpointerdown: (e: PointerEvent) => e.preventDefault(),
          onclick: () => commands.run(id, contextNow()),
        },
        el('span.fkey-key', null, key),
        el('span.fkey-label', null, label),
      ) as HTMLButtonElement;
      buttons.push([button, id]);
      return button;
    }),
  );
  renderFKeyBar();
}

export function renderFKeyBar(): void {
  if (page.panes.length === 0) return;
  const c = contextNow();
  for (const [button, id] of buttons) button.disabled = !commands.enabled(id, c);
}

export function installFKeyBar(): void {
  subscribe('commands', renderFKeyBar);
  // What a button can do follows the selection too.
  subscribe('status', renderFKeyBar);
}
