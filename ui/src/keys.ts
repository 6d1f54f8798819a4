// The main key handler of the lists: one table from normalised key presses to
// actions on the active pane. A press that matches takes the key for itself;
// any other press is left alone, and a lone printable character jumps to a
// row by name.
import { menuOpen } from './dialogs';
import { escapeList, showFilterDialog } from './filters';
import { calcFolderSizes } from './list';
import {
  moveFocus,
  nudgeFocus,
  selectAll,
  stepTarget,
  toggleAndAdvance,
  toggleFocusedSelection,
  typeToJump,
  type Step,
} from './selection';
import { openFavorite, toggleFavorite } from './sidebar';
import { togglePreview } from './commandbar';
import { activePane, activeTab, currentDir, hooks, page, type Pane } from './state';

/** A key press with its modifiers normalised: Ctrl or Meta is "ctrl", letters are lower case. */
export interface Chord {
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
}

export function chordOf(e: KeyboardEvent): Chord {
  const key = e.key === ' ' ? 'Space' : e.key.length === 1 ? e.key.toLowerCase() : e.key;
  return { key, ctrl: e.ctrlKey || e.metaKey, shift: e.shiftKey, alt: e.altKey };
}

type Action = (pane: Pane, c: Chord) => void | false;

const STEPS: Record<string, Step> = {
  ArrowDown: 'down',
  ArrowUp: 'up',
  ArrowRight: 'right',
  ArrowLeft: 'left',
  PageDown: 'pageDown',
  PageUp: 'pageUp',
  Home: 'home',
  End: 'end',
};

// Arrow Left and Right outside the grid view are left alone.
const step: Action = (pane, c) => {
  const target = stepTarget(pane, STEPS[c.key]);
  if (target === null) return false;
  moveFocus(pane, target, c.shift, false);
};

// The bindings, tested in this order: Ctrl+Shift, then Ctrl (Shift may be
// held), then Alt, then keys without Ctrl or Alt (Shift may be held). An
// action returning false leaves the key alone after all.
const CTRL_SHIFT: Record<string, Action> = {
  f: (pane) => void showFilterDialog(pane),
};

const CTRL: Record<string, Action> = {
  a: (pane) => selectAll(pane),
  d: () => {
    const dir = currentDir();
    if (dir !== null) toggleFavorite(dir);
  },
  Home: (pane, c) => moveFocus(pane, 0, c.shift, true),
  End: (pane, c) => moveFocus(pane, activeTab(pane).rows.length - 1, c.shift, true),
  ArrowUp: (pane) => nudgeFocus(pane, -1),
  ArrowDown: (pane) => nudgeFocus(pane, 1),
  Space: (pane) => toggleFocusedSelection(pane),
  ...Object.fromEntries([1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => [String(n), () => openFavorite(n - 1)])),
};

const ALT: Record<string, Action> = {
  p: () => togglePreview(),
};

const PLAIN: Record<string, Action> = {
  ...Object.fromEntries(Object.keys(STEPS).map((k) => [k, step])),
  Insert: (pane) => toggleAndAdvance(pane),
  Escape: (pane) => escapeList(pane),
  Space: (pane) => spaceOnRow(pane),
};

// Space: a folder in Advanced mode is selected and measured; a file opens in
// the viewer.
function spaceOnRow(pane: Pane): void {
  const tab = activeTab(pane);
  const row = tab.rows[tab.focus];
  if (!row) return;
  if (row.is_dir) {
    if (!page.settings.advanced || row.drive || row.inArchive !== undefined) return;
    toggleFocusedSelection(pane);
    void calcFolderSizes([row], pane);
  } else hooks.openViewer?.(row, pane);
}

/** The action a chord is bound to, or null. */
export function bindingOf(c: Chord): Action | null {
  if (c.ctrl && c.shift && !c.alt && CTRL_SHIFT[c.key]) return CTRL_SHIFT[c.key];
  if (c.ctrl && !c.alt) return CTRL[c.key] ?? null;
  if (c.alt && !c.ctrl) return ALT[c.key] ?? null;
  if (c.ctrl || c.alt) return null;
  if (PLAIN[c.key]) return PLAIN[c.key];
  if (c.key.length === 1) return (pane) => typeToJump(c.key, pane);
  return null;
}

// Text fields, check boxes and drop-down lists keep their keys.
function inField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

/** The main handler: idle while a dialog or menu is open or a rename is under way. */
export function onKeyDown(e: KeyboardEvent): void {
  if (page.dialogs > 0 || menuOpen() || page.renaming || e.defaultPrevented) return;
  if (inField(e.target)) return;
  const chord = chordOf(e);
  const action = bindingOf(chord);
  if (!action || action(activePane(), chord) === false) return;
  e.preventDefault();
  e.stopPropagation();
}

export function installKeys(): void {
  hooks.keyHandler = onKeyDown;
}
