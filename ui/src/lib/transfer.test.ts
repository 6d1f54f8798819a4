import { describe, expect, it } from 'vitest';
import {
  alreadyThere,
  clipboardNotice,
  copyOnDrop,
  dragLabel,
  dragStarted,
  pathsCopiedNotice,
  pathsText,
  transferLabel,
} from './transfer';

const MOUNTS = ['/', '/media/usb'];

describe('copyOnDrop', () => {
  it.each([
    // keys, source, dest, copy?
    [{ ctrl: false, shift: false }, '/home/a.txt', '/home/Photos', false],
    [{ ctrl: false, shift: false }, '/home/a.txt', '/media/usb/x', true],
    [{ ctrl: true, shift: false }, '/home/a.txt', '/home/Photos', true],
    [{ ctrl: false, shift: true }, '/home/a.txt', '/media/usb/x', false],
    [{ ctrl: true, shift: true }, '/home/a.txt', '/media/usb/x', true],
    [{ ctrl: false, shift: false }, 'C:\\a.txt', 'C:\\Photos', false],
    [{ ctrl: false, shift: false }, 'C:\\a.txt', 'D:\\Photos', true],
  ])('%j %j → %j: copy %j', (keys, source, dest, want) => {
    expect(copyOnDrop(keys, source, dest, MOUNTS)).toBe(want);
  });
});

describe('transfers', () => {
  it.each([
    [['/d/a', '/d/b'], '/d', true],
    [['/d/a', '/d/b'], '/d/', true],
    [['/d/a', '/e/b'], '/d', false],
    [['C:\\Data\\a'], 'c:\\data', true],
    [['/Data/a'], '/data', false],
    [['/x'], '/', true],
    [['C:\\'], '', true],
    [[], '/d', false],
  ])('%j already in %j: %j', (sources, dest, want) => {
    expect(alreadyThere(sources, dest)).toBe(want);
  });

  it('words labels and notices', () => {
    expect(transferLabel('copy', ['/d/report.txt'], '/home/Photos')).toBe('Copy report.txt to Photos');
    expect(transferLabel('move', ['/a', '/b', '/c'], 'C:\\Photos', 'en-US')).toBe('Move 3 items to Photos');
    expect(transferLabel('copy', ['/d/a'], '')).toBe('Copy a to ');
    expect(transferLabel('copy', ['/d/a'], '/')).toBe('Copy a to /');
    expect(dragLabel(true, ['/d/a', '/d/b'], null, 'en-US')).toBe('2 items');
    expect(dragLabel(false, ['/d/a'], '/e/Box')).toBe('Move a to Box');
    expect(clipboardNotice(false, ['/d/report.txt'])).toBe('Copied report.txt. Press Ctrl+V in a folder to paste.');
    expect(clipboardNotice(true, ['/a', '/b'], 'en-US')).toBe('Cut 2 items. Press Ctrl+V in a folder to paste.');
    expect(pathsText(['/a', '/b', '/c'])).toBe('/a\r\n/b\r\n/c');
    expect(pathsCopiedNotice(1)).toBe('Path copied');
    expect(pathsCopiedNotice(3)).toBe('3 paths copied');
    expect(pathsCopiedNotice(1234)).toBe('1234 paths copied');
  });

  it.each([
    [3, 4, false],
    [0, 5.9, false],
    [0, 6, true],
    [-5, -4, true],
  ])('a move by (%j, %j) starts a drag: %j', (dx, dy, want) => {
    expect(dragStarted(10, 10, 10 + dx, 10 + dy)).toBe(want);
  });
});
