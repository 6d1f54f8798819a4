import { afterEach, describe, expect, it } from 'vitest';
import { bindOnlyRegistered, chordOf, commandFor, isGlobalKey, keyHintOf, type KeyPress } from './keymap';

const press = (key: string, mods: string[] = [], code?: string): KeyPress => ({
  key,
  code,
  ctrlKey: mods.includes('ctrl'),
  metaKey: mods.includes('meta'),
  shiftKey: mods.includes('shift'),
  altKey: mods.includes('alt'),
});

afterEach(() => bindOnlyRegistered(() => true));

describe('commandFor', () => {
  const cases: [string, KeyPress, string | null][] = [
    ['Ctrl+Shift+Z undoes like Ctrl+Z', press('Z', ['ctrl', 'shift']), 'edit.undo'],
    ['Ctrl+Shift+A selects all like Ctrl+A', press('A', ['ctrl', 'shift']), 'select.all'],
    ['Meta counts as Ctrl', press('a', ['meta']), 'select.all'],
    ['Ctrl+Shift+T is its own chord', press('T', ['ctrl', 'shift']), 'tools.terminal'],
    ['Ctrl+T', press('t', ['ctrl']), 'tab.new'],
    ['Ctrl+Shift+F is the filter', press('F', ['ctrl', 'shift']), 'filter.dialog'],
    ['Ctrl+F focuses the search', press('f', ['ctrl']), 'search.focus'],
    ['Ctrl+Shift+E is nothing', press('E', ['ctrl', 'shift']), null],
    ['Ctrl+Shift+L types a path', press('L', ['ctrl', 'shift']), 'path.edit'],
    ['Ctrl+Shift+Tab', press('Tab', ['ctrl', 'shift']), 'tab.previous'],
    ['Ctrl++ with Shift', press('+', ['ctrl', 'shift']), 'view.zoomIn'],
    ['Ctrl+=', press('=', ['ctrl']), 'view.zoomIn'],
    ['Ctrl+C on a Cyrillic layout', press('с', ['ctrl'], 'KeyC'), 'clipboard.copy'],
    ['any other Ctrl key', press('q', ['ctrl']), null],
    ['Ctrl+Alt is neither', press('a', ['ctrl', 'alt']), null],
    ['Alt+Arrow Up', press('ArrowUp', ['alt']), 'nav.up'],
    ['any other Alt key', press('x', ['alt']), null],
    ['Shift+Arrow Down extends', press('ArrowDown', ['shift']), 'focus.ArrowDown'],
    ['F4', press('F4'), 'file.edit'],
    ['Shift+F4', press('F4', ['shift']), 'file.newTextFile'],
    ['Shift+F8', press('F8', ['shift']), 'file.deletePermanently'],
    ['Shift+Delete', press('Delete', ['shift']), 'file.deletePermanently'],
    ['Backspace', press('Backspace'), 'nav.up'],
    ['a letter is type-to-jump', press('q'), null],
    ['a modifier alone', press('Control', ['ctrl']), null],
  ];
  it.each(cases)('%s', (_name, p, want) => {
    expect(commandFor(chordOf(p))).toBe(want);
  });

  it('binds a key only while its command is registered', () => {
    bindOnlyRegistered((id) => id !== 'file.edit');
    expect(commandFor(chordOf(press('F4')))).toBeNull();
    expect(commandFor(chordOf(press('F3')))).toBe('row.viewOrOpen');
  });
});

describe('keys that work everywhere', () => {
  it.each([
    [press('F9'), true],
    [press('F1'), true],
    [press('l', ['ctrl']), true],
    [press('e', ['ctrl']), true],
    [press('a', ['ctrl']), false],
    [press('ArrowDown'), false],
  ])('%o → %s', (p, want) => {
    expect(isGlobalKey(chordOf(p))).toBe(want);
  });
});

describe('keyHintOf', () => {
  it.each([
    ['file.newFolder', 'F7'],
    ['file.delete', 'Del'],
    ['nav.up', 'Backspace'],
    ['view.zoomIn', 'Ctrl+='],
    ['clipboard.copyPaths', 'Ctrl+Shift+C'],
    ['nothing.bound', null],
  ])('%s → %s', (id, want) => {
    expect(keyHintOf(id)).toBe(want);
  });
});
