// Key presses as chord strings, and the fixed tables the keyboard map draws
// from: the "Keyboard shortcuts" sheet and the F-key bar. Pure: no DOM, no
// state, no backend.

/** What keyChord reads of a key press (a KeyboardEvent has all of it). */
export interface KeyPress {
  key: string;
  code?: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'AltGraph', 'Meta', 'OS', 'Hyper', 'Super']);
const ASCII_LETTER = /^[A-Za-z]$/;
const LETTER = /^\p{L}$/u;
const KEY_CODE = /^Key([A-Z])$/;

/**
 * The one string a key press is matched by: "Ctrl", "Alt" and "Shift" in that
 * order, joined by "+", then the key ("Ctrl+Shift+T", "Alt+ArrowLeft",
 * "Shift+F4", "Ctrl++", "Space"); empty for a press of a modifier alone.
 *
 * - Ctrl and the system's Meta (Cmd) key are both "Ctrl".
 * - A letter is matched without regard to case and written in upper case;
 *   Shift stays part of the chord ("Ctrl+Shift+Z"), so a caller that does not
 *   care about Shift looks the chord up again through withoutShift.
 * - Any other single character already shows Shift in its value ("+" is
 *   Shift and "=" on many keyboards), so Shift is left out: "Ctrl++" is the
 *   same chord on every layout, and so is "Ctrl+1" where digits need Shift.
 * - A space is "Space"; named keys keep their key value ("ArrowDown", "F2").
 * - With Ctrl or Alt held, a layout whose letter keys give letters other than
 *   A to Z (Cyrillic, Greek; the Option key's symbols on a Mac) matches by the
 *   physical key, so Ctrl+C copies there too.
 */
export function keyChord(e: KeyPress): string {
  if (MODIFIER_KEYS.has(e.key)) return '';
  const ctrl = e.ctrlKey || e.metaKey;
  let key = e.key;
  let shift = e.shiftKey;
  if (key === ' ') {
    key = 'Space';
  } else if ([...key].length === 1) {
    const physical = (ctrl || e.altKey) && !ASCII_LETTER.test(key) ? KEY_CODE.exec(e.code ?? '') : null;
    if (physical !== null) {
      key = physical[1];
    } else if (LETTER.test(key)) {
      // "ß" has no one-character capital: such a letter stays as it is.
      const upper = key.toUpperCase();
      key = [...upper].length === 1 ? upper : key;
    } else {
      shift = false;
    }
  }
  return (ctrl ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '') + (shift ? 'Shift+' : '') + key;
}

/** The chord with Shift taken out ("Ctrl+Shift+A" → "Ctrl+A"). */
export function withoutShift(chord: string): string {
  return chord.replace('Shift+', '');
}

/**
 * Whether a chord is a single character other than space without Ctrl or Alt
 * (Shift allowed): what type-to-jump takes. Gives the character, or null.
 */
export function typedCharacter(e: KeyPress): string | null {
  if (e.ctrlKey || e.metaKey || e.altKey || e.key === ' ' || [...e.key].length !== 1) return null;
  return e.key;
}

/** One row of the "Keyboard shortcuts" sheet: the keys and what they do. */
export interface ShortcutRow {
  keys: string;
  action: string;
}

/**
 * The sheet's rows in their order. `posix` picks the platform words (the
 * Trash for the Recycle Bin); the keys are the same everywhere.
 */
export function shortcutRows(posix: boolean): readonly ShortcutRow[] {
  return posix ? POSIX_ROWS : WINDOWS_ROWS;
}

const row = (keys: string, action: string): ShortcutRow => Object.freeze({ keys, action });

const WINDOWS_ROWS: readonly ShortcutRow[] = Object.freeze([
  row('Enter / double-click', 'Open'),
  row('Backspace / Alt+↑', 'Up one folder'),
  row('Alt+← / Alt+→', 'Back / forward'),
  row('Ctrl+L', 'Type a path'),
  row('Ctrl+F', 'Search'),
  row('F2', 'Rename (many selected: multi-rename)'),
  row('F3 / Space', 'View'),
  row('F4', 'Edit'),
  row('Shift+F4', 'New text file'),
  row('F5', 'Copy'),
  row('F6', 'Move'),
  row('F7', 'New folder'),
  row('F8 / Del', 'Delete to Recycle Bin'),
  row('Shift+Del', 'Delete permanently'),
  row('F9', 'Dual pane'),
  row('F10', 'Simple / Advanced'),
  row('Tab', 'Switch pane'),
  row('Ctrl+T / Ctrl+W', 'New / close tab'),
  row('Ctrl+Tab', 'Next tab'),
  row('Ctrl+Z', 'Undo'),
  row('Ctrl+C / X / V', 'Copy / cut / paste'),
  row('Ctrl+Shift+C', 'Copy path'),
  row('Ctrl+A', 'Select all'),
  row('Insert / Ctrl+Space', 'Select without moving'),
  row('Ctrl+M', 'Multi-rename'),
  row('Alt+Enter', 'Properties'),
  row('Ctrl+H', 'Show hidden files'),
  row('Alt+P', 'Preview pane'),
  row('Ctrl+D', 'Add to favorites'),
  row('Ctrl+1…9', 'Go to favorite'),
  row('Ctrl+Shift+T', 'Terminal here'),
  row('Ctrl+K', 'Calculate folder sizes'),
  row('Ctrl+Shift+F', 'Filter'),
  row('Ctrl+= / Ctrl+-', 'Bigger / smaller'),
  row('Type letters', 'Jump to a file'),
]);

const POSIX_ROWS: readonly ShortcutRow[] = Object.freeze(
  WINDOWS_ROWS.map((r) => row(r.keys, r.action.replace('Recycle Bin', 'Trash'))),
);

/** One button of the F-key bar: its key and label, in the bar's order. */
export interface FKeyButton {
  key: string;
  label: string;
}

export const FKEY_BAR: readonly FKeyButton[] = Object.freeze(
  (
    [
      ['F2', 'Rename'],
      ['F3', 'View'],
      ['F4', 'Edit'],
      ['F5', 'Copy'],
      ['F6', 'Move'],
      ['F7', 'New folder'],
      ['F8', 'Delete'],
      ['F9', 'Dual pane'],
      ['F10', 'Simple'],
    ] as const
  ).map(([key, label]) => Object.freeze({ key, label })),
);
