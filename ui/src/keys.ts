// The main key handler. Idle while a dialog or a menu is open and during an
// in-place rename. A few keys (F9, F10, F1, Ctrl+F, Ctrl+E, Ctrl+L) work
// wherever the focus is, check boxes included; every other key is left to
// text fields, check boxes and drop-down lists. A press is normalised once,
// looked up in the key table and run as the command it names; a command may
// decline (Arrow Left and Right outside the grid, Tab with one pane), leaving
// the key to the browser. A lone printable character that no command takes
// jumps to a row by name.
import { bindOnlyRegistered, chordOf, commandFor, isGlobalKey } from './commands/keymap';
import { commands } from './commands/context';
import { typedCharacter } from './lib/chords';
import { menuOpen } from './menu';
import { typeToJump } from './selection';
import { contextNow, activePane, page } from './state';

// Fields that keep every key: where the user types.
function typingIn(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target.tagName === 'TEXTAREA') return true;
  if (target.tagName !== 'INPUT') return false;
  return !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file'].includes((target as HTMLInputElement).type);
}

// Controls that keep the keys other than the global ones.
function inControl(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

export function onKeyDown(e: KeyboardEvent): void {
  if (page.dialogs > 0 || menuOpen() || page.renaming || e.defaultPrevented) return;
  if (typingIn(e.target)) return;
  const chord = chordOf(e);
  if (inControl(e.target) && !isGlobalKey(chord)) return;
  // Enter and Space on a focused button (the jobs panel's, a notice's) press it.
  if (e.target instanceof HTMLButtonElement && (e.key === 'Enter' || e.key === ' ') && !e.ctrlKey && !e.altKey && !e.metaKey) return;
  const id = commandFor(chord);
  if (id !== null) {
    // A bound key is taken even while its command can't run (Ctrl+D on This
    // PC), so the browser's own meaning of the key never comes through.
    const c = contextNow({ chord });
    const cmd = commands.get(id)!;
    if (commands.enabled(id, c) && cmd.run(c) === false) return;
  } else {
    const ch = typedCharacter(e);
    if (ch === null) return;
    typeToJump(ch, activePane());
  }
  e.preventDefault();
  e.stopPropagation();
}

export function installKeys(): void {
  // The key table binds a chord only while its command is registered.
  bindOnlyRegistered((id) => commands.get(id) !== undefined);
  document.addEventListener('keydown', onKeyDown);
}

