import { describe, expect, it } from 'vitest';
import { FKEY_BAR, keyChord, shortcutRows, typedCharacter, withoutShift, type KeyPress } from './chords';

// "Ctrl+Shift+t" style description → a key press record.
function press(desc: string, code?: string): KeyPress {
  const parts = desc.split('+');
  let key = parts.pop() as string;
  if (key === '' && desc.endsWith('++')) {
    key = '+';
    parts.pop();
  }
  const has = (m: string) => parts.includes(m);
  return { key, code, ctrlKey: has('Ctrl'), shiftKey: has('Shift'), altKey: has('Alt'), metaKey: has('Meta') };
}

describe('keyChord', () => {
  it.each([
    ['F2', 'F2'],
    ['Shift+F4', 'Shift+F4'],
    ['Shift+Delete', 'Shift+Delete'],
    ['Ctrl+t', 'Ctrl+T'],
    ['Ctrl+T', 'Ctrl+T'],
    ['Ctrl+Shift+T', 'Ctrl+Shift+T'],
    ['Ctrl+Shift+t', 'Ctrl+Shift+T'],
    ['Meta+c', 'Ctrl+C'],
    ['Ctrl+Meta+c', 'Ctrl+C'],
    ['Alt+ArrowLeft', 'Alt+ArrowLeft'],
    ['Alt+p', 'Alt+P'],
    ['Ctrl+Alt+Shift+x', 'Ctrl+Alt+Shift+X'],
    ['Ctrl+=', 'Ctrl+='],
    ['Ctrl+Shift++', 'Ctrl++'],
    ['Ctrl+-', 'Ctrl+-'],
    ['Ctrl+Shift+1', 'Ctrl+1'],
    ['Ctrl+ ', 'Ctrl+Space'],
    [' ', 'Space'],
    ['Shift+ ', 'Shift+Space'],
    ['Ctrl+Shift+Tab', 'Ctrl+Shift+Tab'],
    ['Shift+ArrowDown', 'Shift+ArrowDown'],
    ['Shift+a', 'Shift+A'],
    ['é', 'É'],
    ['ß', 'ß'],
    ['Shift+?', '?'],
    ['Ctrl+Control', ''],
    ['Shift', ''],
    ['Meta+Meta', ''],
  ])('%j → %j', (desc, want) => {
    expect(keyChord(press(desc))).toBe(want);
  });

  it.each([
    ['Ctrl+с', 'KeyC', 'Ctrl+C'],
    ['Ctrl+Shift+С', 'KeyC', 'Ctrl+Shift+C'],
    ['Alt+π', 'KeyP', 'Alt+P'],
    // no physical letter key: the value stands
    ['Ctrl+ü', 'BracketLeft', 'Ctrl+Ü'],
    // without Ctrl or Alt the typed letter stands (type-to-jump)
    ['с', 'KeyC', 'С'],
    // a Latin letter is never re-mapped (Dvorak: the key value decides)
    ['Ctrl+j', 'KeyC', 'Ctrl+J'],
  ])('other layouts: %j on %s → %j', (desc, code, want) => {
    expect(keyChord(press(desc, code))).toBe(want);
  });

  it('withoutShift drops only Shift', () => {
    expect(withoutShift('Ctrl+Shift+Z')).toBe('Ctrl+Z');
    expect(withoutShift('Shift+F8')).toBe('F8');
    expect(withoutShift('Ctrl+Alt+Delete')).toBe('Ctrl+Alt+Delete');
  });

  it.each([
    ['a', 'a'],
    ['Shift+B', 'B'],
    ['7', '7'],
    [' ', null],
    ['Ctrl+a', null],
    ['Alt+a', null],
    ['Meta+a', null],
    ['F2', null],
    ['ArrowLeft', null],
  ])('typedCharacter %j → %j', (desc, want) => {
    expect(typedCharacter(press(desc))).toBe(want);
  });
});

describe('shortcut sheet', () => {
  it('lists 35 rows in order, with the platform word for the bin', () => {
    const win = shortcutRows(false);
    const posix = shortcutRows(true);
    expect(win).toHaveLength(35);
    expect(win[0]).toEqual({ keys: 'Enter / double-click', action: 'Open' });
    expect(win[34]).toEqual({ keys: 'Type letters', action: 'Jump to a file' });
    expect(win[12]).toEqual({ keys: 'F8 / Del', action: 'Delete to Recycle Bin' });
    expect(posix[12]).toEqual({ keys: 'F8 / Del', action: 'Delete to Trash' });
    const differ = win.map((r, i) => r.action !== posix[i].action || r.keys !== posix[i].keys);
    expect(differ.filter(Boolean)).toHaveLength(1);
  });

  it('has the F-key bar in order', () => {
    expect(FKEY_BAR.map((b) => `${b.key} ${b.label}`)).toEqual([
      'F2 Rename',
      'F3 View',
      'F4 Edit',
      'F5 Copy',
      'F6 Move',
      'F7 New folder',
      'F8 Delete',
      'F9 Dual pane',
      'F10 Simple',
    ]);
  });
});
