// The main key handler: a key press outside text fields, dialogs, menus and
// an in-place rename is normalised once, looked up in the key table and run
// as the command it names. A command may decline (Arrow Left and Right
// outside the grid), leaving the key to the browser. A lone printable
// character that no command takes jumps to a row by name.
import { chordOf, commandFor } from './commands/keymap';
import { commands, contextNow } from './commands/context';
import { menuOpen } from './menu';
import { typeToJump } from './selection';
import { activePane, page } from './state';

// Text fields, check boxes and drop-down lists keep their keys.
function inField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

export function onKeyDown(e: KeyboardEvent): void {
  if (page.dialogs > 0 || menuOpen() || page.renaming || e.defaultPrevented) return;
  if (inField(e.target)) return;
  const chord = chordOf(e);
  const id = commandFor(chord);
  const cmd = id === null ? undefined : commands.get(id);
  if (id !== null && cmd !== undefined) {
    // A bound key is taken even while its command can't run (Ctrl+D on This
    // PC), so the browser's own meaning of the key never comes through.
    const c = contextNow({ chord });
    if (commands.enabled(id, c) && cmd.run(c) === false) return;
  } else if (!chord.ctrl && !chord.alt && chord.key.length === 1) {
    typeToJump(chord.key, activePane());
  } else return;
  e.preventDefault();
  e.stopPropagation();
}

export function installKeys(): void {
  document.addEventListener('keydown', onKeyDown);
}
