// The one key table: key chords (lib/chords keyChord, so modifiers are
// normalised in one place) to command ids. A press is looked up by its exact
// chord, then with Shift taken out (Ctrl+Shift+Z is Ctrl+Z, Shift+ArrowDown
// is ArrowDown, which reads Shift itself), unless the chord has an entry of
// its own (Ctrl+Shift+T, Shift+F4). A chord binds only while its command is
// registered: a feature that is not built leaves its keys alone. Key hints in
// tooltips and menus are read from here, so a key no one has bound is never
// named. Pure apart from the registered-id check handed in.
import { keyChord, withoutShift, type KeyPress } from '../lib/chords';

export type { KeyPress };

/** A normalised key press: its chord text and the modifiers commands read. */
export interface Chord {
  /** The chord as lib/chords writes it ("Ctrl+Shift+T", "ArrowDown"). */
  text: string;
  /** The key part ("T", "ArrowDown", "Space"). */
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
}

export function chordOf(e: KeyPress): Chord {
  const text = keyChord(e);
  const key = text === '' ? '' : text.endsWith('++') ? '+' : text.slice(text.lastIndexOf('+') + 1);
  return { text, key, ctrl: e.ctrlKey || e.metaKey, shift: e.shiftKey, alt: e.altKey };
}

const STEP_KEYS = ['ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft', 'PageDown', 'PageUp', 'Home', 'End'] as const;

/** Keys that work wherever the focus is, check boxes included (not in text fields). */
const GLOBAL: [string, string][] = [
  ['F9', 'view.dual'],
  ['F10', 'mode.toggle'],
  ['F1', 'help.shortcuts'],
  ['Ctrl+F', 'search.focus'],
  ['Ctrl+E', 'search.focus'],
  ['Ctrl+L', 'path.edit'],
  ['Ctrl+Shift+L', 'path.edit'],
];

// Chord → command id, in the order the handler tests them. Ctrl+F and Ctrl+E
// are bound without Shift only: Ctrl+Shift+F is the filter dialog and
// Ctrl+Shift+E nothing.
const KEYS: [string, string][] = [
  ...GLOBAL,
  // Ctrl+Shift
  ['Ctrl+Shift+T', 'tools.terminal'],
  ['Ctrl+Shift+C', 'clipboard.copyPaths'],
  ['Ctrl+Shift+F', 'filter.dialog'],
  ['Ctrl+Shift+E', ''],
  // Tabs
  ['Ctrl+Tab', 'tab.next'],
  ['Ctrl+Shift+Tab', 'tab.previous'],
  // Ctrl (Shift free)
  ['Ctrl+T', 'tab.new'],
  ['Ctrl+W', 'tab.close'],
  ['Ctrl+Z', 'edit.undo'],
  ['Ctrl+A', 'select.all'],
  ['Ctrl+C', 'clipboard.copy'],
  ['Ctrl+X', 'clipboard.cut'],
  ['Ctrl+V', 'clipboard.paste'],
  ['Ctrl+H', 'view.hidden'],
  ['Ctrl+D', 'favorites.toggle'],
  ['Ctrl+M', 'file.multiRename'],
  ['Ctrl+K', 'view.folderSizes'],
  ['Ctrl+R', 'nav.refresh'],
  ['Ctrl+=', 'view.zoomIn'],
  ['Ctrl++', 'view.zoomIn'],
  ['Ctrl+-', 'view.zoomOut'],
  ['Ctrl+0', 'view.zoomReset'],
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((n): [string, string] => [`Ctrl+${n}`, `favorites.open${n}`]),
  ['Ctrl+Home', 'focus.first'],
  ['Ctrl+End', 'focus.last'],
  ['Ctrl+ArrowUp', 'focus.nudgeUp'],
  ['Ctrl+ArrowDown', 'focus.nudgeDown'],
  ['Ctrl+Space', 'select.toggleFocused'],
  // Alt (Backspace first: it is the key named for Up)
  ['Backspace', 'nav.up'],
  ['Alt+ArrowLeft', 'nav.back'],
  ['Alt+ArrowRight', 'nav.forward'],
  ['Alt+ArrowUp', 'nav.up'],
  ['Alt+Enter', 'file.properties'],
  ['Alt+P', 'view.preview'],
  ['Alt+Z', 'edit.undoHistory'],
  // Without Ctrl or Alt (Shift free unless said)
  ...STEP_KEYS.map((k): [string, string] => [k, `focus.${k}`]),
  ['Enter', 'file.open'],
  ['Tab', 'pane.switch'],
  ['Insert', 'select.toggleAndAdvance'],
  ['Space', 'row.space'],
  ['Escape', 'list.escape'],
  ['Delete', 'file.delete'],
  ['Shift+Delete', 'file.deletePermanently'],
  ['F2', 'file.rename'],
  ['F3', 'row.viewOrOpen'],
  ['F4', 'file.edit'],
  ['Shift+F4', 'file.newTextFile'],
  ['F5', 'file.copyTo'],
  ['F6', 'file.moveTo'],
  ['F7', 'file.newFolder'],
  ['Ctrl+Shift+N', 'file.newFolder'],
  ['F8', 'file.delete'],
  ['Shift+F8', 'file.deletePermanently'],
  // The menu of the focused row; Shift+F10 has its own entry, so it never
  // falls through to F10.
  ['ContextMenu', 'list.menu'],
  ['Shift+F10', 'list.menu'],
];

const byChord = new Map(KEYS.map(([chord, id]) => [chord, id]));
const globalChords = new Set(GLOBAL.map(([chord]) => chord));

// Whether an id is registered; set by the registry's owner at start-up, so
// this module stays free of the page's state.
let registered: (id: string) => boolean = () => true;
export function bindOnlyRegistered(check: (id: string) => boolean): void {
  registered = check;
}

function entryOf(c: Chord): string | null {
  if (c.text === '') return null;
  // A chord with an entry of its own is that entry (even an empty one, which
  // keeps the chord from falling back to its Shift-free form).
  const own = byChord.get(c.text);
  if (own !== undefined) return own === '' ? null : own;
  if (!c.shift) return null;
  const free = withoutShift(c.text);
  // Ctrl+F and Ctrl+E are bound without Shift only.
  if (free === 'Ctrl+F' || free === 'Ctrl+E') return null;
  return byChord.get(free) || null;
}

/** The command bound to a key press, or null (also when that command is not built). */
export function commandFor(c: Chord): string | null {
  const id = entryOf(c);
  return id !== null && registered(id) ? id : null;
}

/** Whether a press is one of the keys that work wherever the focus is. */
export function isGlobalKey(c: Chord): boolean {
  return globalChords.has(c.text);
}

const ARROWS: Record<string, string> = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→', Escape: 'Esc', Delete: 'Del' };

/** The first key bound to a command, as the user reads it ("Ctrl+Shift+F"), or null. */
export function keyHintOf(id: string): string | null {
  const hit = KEYS.find(([, cmd]) => cmd === id);
  if (!hit) return null;
  if (hit[0] === 'Ctrl++') return 'Ctrl++';
  return hit[0]
    .split('+')
    .map((p) => ARROWS[p] ?? p)
    .join('+');
}

/** Every binding: chord text and command id. */
export const bindings = (): readonly (readonly [string, string])[] => KEYS.filter(([, id]) => id !== '');
