// The one key table: normalised key presses to command ids. A key press is
// normalised once (Ctrl or Meta is Ctrl, letters lower case, " " is Space)
// and looked up in this order: with Ctrl and Shift, with Ctrl (Shift free),
// with Alt, then plain (Shift free). Key hints in tooltips, menus and the
// shortcuts sheet are read from here, so a key no one has bound is never
// named. Pure.

export interface Chord {
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export function chordOf(e: KeyPress): Chord {
  const key = e.key === ' ' ? 'Space' : e.key.length === 1 ? e.key.toLowerCase() : e.key;
  return { key, ctrl: e.ctrlKey || e.metaKey, shift: e.shiftKey, alt: e.altKey };
}

const STEP_KEYS = ['ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft', 'PageDown', 'PageUp', 'Home', 'End'] as const;

// Chord text → command id. "Ctrl+X" matches with or without Shift unless a
// "Ctrl+Shift+X" entry exists; a plain key matches with or without Shift
// unless a "Shift+X" entry exists.
const KEYS: [string, string][] = [
  ['Ctrl+Shift+F', 'filter.dialog'],
  ['Ctrl+A', 'select.all'],
  ['Ctrl+D', 'favorites.toggle'],
  ['Ctrl+Z', 'edit.undo'],
  ['Ctrl+Home', 'focus.first'],
  ['Ctrl+End', 'focus.last'],
  ['Ctrl+ArrowUp', 'focus.nudgeUp'],
  ['Ctrl+ArrowDown', 'focus.nudgeDown'],
  ['Ctrl+Space', 'select.toggleFocused'],
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((n): [string, string] => [`Ctrl+${n}`, `favorites.open${n}`]),
  ...STEP_KEYS.map((k): [string, string] => [k, `focus.${k}`]),
  ['Insert', 'select.toggleAndAdvance'],
  ['Escape', 'list.escape'],
  ['Space', 'row.space'],
  ['F10', 'mode.toggle'],
  // File operations
  ['Ctrl+M', 'file.multiRename'],
  ['Alt+Enter', 'file.properties'],
  ['F5', 'file.copyTo'],
  ['F6', 'file.moveTo'],
  ['F7', 'file.newFolder'],
  ['Ctrl+Shift+N', 'file.newFolder'],
  ['Delete', 'file.delete'],
  ['F8', 'file.delete'],
  ['Shift+Delete', 'file.deletePermanently'],
  ['Shift+F8', 'file.deletePermanently'],
  ['Shift+F4', 'file.newTextFile'],
];

const byChord = new Map(KEYS.map(([chord, id]) => [chord.toLowerCase(), id]));

const text = (parts: string[], key: string): string => [...parts, key.length === 1 ? key.toUpperCase() : key].join('+');

/** The command bound to a key press, or null. */
export function commandFor(c: Chord): string | null {
  const look = (t: string) => byChord.get(t.toLowerCase()) ?? null;
  if (c.ctrl && c.shift && !c.alt) {
    const id = look(text(['Ctrl', 'Shift'], c.key));
    if (id) return id;
  }
  if (c.ctrl && !c.alt) return look(text(['Ctrl'], c.key));
  if (c.alt && !c.ctrl) return look(text(['Alt'], c.key));
  if (c.ctrl || c.alt) return null;
  if (c.shift) {
    const id = look(text(['Shift'], c.key));
    if (id) return id;
  }
  return look(c.key);
}

const ARROWS: Record<string, string> = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→', Escape: 'Esc', Delete: 'Del' };

/** The first key bound to a command, as the user reads it ("Ctrl+Shift+F"), or null. */
export function keyHintOf(id: string): string | null {
  const hit = KEYS.find(([, cmd]) => cmd === id);
  if (!hit) return null;
  return hit[0]
    .split('+')
    .map((p) => ARROWS[p] ?? p)
    .join('+');
}

/** Every binding, for the shortcuts sheet: chord text and command id. */
export const bindings = (): readonly (readonly [string, string])[] => KEYS;
