import { describe, expect, it } from 'vitest';
import { countNoun, formatDate, formatSize } from './format';

describe('formatSize', () => {
  it.each<[number, string]>([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [10239, '10.0 KB'],
    [10240, '10 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [5 * 1024 ** 4, '5.0 TB'],
    [2048 * 1024 ** 5, '2048 PB'],
  ])('%d → %j', (n, want) => expect(formatSize(n)).toBe(want));
});

describe('formatDate', () => {
  it('writes date and time in the locale', () => {
    const ms = Date.UTC(2025, 2, 4, 9, 5);
    expect(formatDate(ms, 'en-US', 'UTC').replace(/\u202f/g, ' ')).toBe('Mar 4, 2025 9:05 AM');
  });
  it.each([0, null, undefined])('%s gives nothing', (ms) => expect(formatDate(ms)).toBe(''));
});

describe('countNoun', () => {
  it.each<[number, string, string | undefined, string]>([
    [1, 'item', undefined, '1 item'],
    [0, 'item', undefined, '0 items'],
    [2, 'file', undefined, '2 files'],
    [1234, 'item', undefined, '1,234 items'],
    [3, 'match', 'matches', '3 matches'],
  ])('%d %s', (n, word, plural, want) => expect(countNoun(n, word, plural, 'en-US')).toBe(want));
});
