import { describe, expect, it } from 'vitest';
import { completionParts, matchingNames, tabCompletion } from './completion';

describe('folder path completion', () => {
  it.each([
    ['/home/ann/Doc', { folder: '/home/ann/', prefix: 'Doc' }],
    ['/home/ann/', { folder: '/home/ann/', prefix: '' }],
    ['C:\\Users\\an', { folder: 'C:\\Users\\', prefix: 'an' }],
    ['relative', null],
  ])('%j is typed into %j', (text, want) => expect(completionParts(text)).toEqual(want));

  it.each([
    // One match: whole, with a separator to go on typing into it.
    ['/h/Doc', ['Documents'], false, '/h/Documents/'],
    // Several: as far as they agree.
    ['/h/Pro', ['Projects 2025', 'Projects 2026'], false, '/h/Projects 202'],
    // Nothing more to add, or nothing that fits.
    ['/h/Projects 202', ['Projects 2025', 'Projects 2026'], false, null],
    ['/h/x', [], false, null],
    // On Windows letter case does not count; the first match writes it.
    ['C:\\Us', ['Users', 'users-old'], true, 'C:\\Users'],
  ])('Tab on %j with %j', (text, matches, win, want) => expect(tabCompletion(text, matches, win)).toBe(want));

  it('matches names by their start, exactly on POSIX and in any case on Windows', () => {
    const names = ['docs', 'Documents', 'Downloads', 'music'];
    expect(matchingNames(names, 'Do', false)).toEqual(['Documents', 'Downloads']);
    expect(matchingNames(names, 'do', true)).toEqual(['docs', 'Documents', 'Downloads']);
  });
});
