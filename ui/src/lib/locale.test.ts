import { describe, expect, it } from 'vitest';
import { isPosixLocale, usableLocale } from './locale';
import { makeCollator } from './sort';

describe('the page locale', () => {
  it.each([
    ['en-US-u-va-posix', 'en-US'],
    ['en-US-POSIX', 'en-US'],
    ['und', 'en-US'],
    ['c', 'en-US'],
    ['', 'en-US'],
    ['en-US', 'en-US'],
    ['de-DE', 'de-DE'],
    ['pt-BR', 'pt-BR'],
  ])('%s is used as %s', (tag, want) => {
    expect(usableLocale(tag)).toBe(want);
  });

  it('never takes an ordinary language for a C locale', () => {
    for (const tag of ['ca', 'cs-CZ', 'cy', 'en-GB']) expect(isPosixLocale(tag)).toBe(false);
  });

  it('sorts case-insensitively where the C locale would put capitals first', () => {
    const names = ['beta', 'Alpha', 'alpha2', 'Zed', 'apple'];
    expect([...names].sort(makeCollator(usableLocale('en-US-u-va-posix')).compare)).toEqual(['Alpha', 'alpha2', 'apple', 'beta', 'Zed']);
  });
});
