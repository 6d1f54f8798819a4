import { describe, expect, it } from 'vitest';
import { focusAfterRemoval, historyRowText } from './undo_history';

describe('historyRowText', () => {
  it('counts the items and dates the change', () => {
    const row = historyRowText({ id: 3, label: 'Copy 2 items', time: Date.UTC(2025, 2, 4, 9, 5), items: 2, gone: null }, 'en-US', 'UTC');
    expect(row).toEqual({ label: 'Copy 2 items', meta: '2 items · Mar 4, 2025 9:05 AM', gone: null, action: 'Undo Copy 2 items' });
  });

  it('leaves out a time it does not have and keeps the reason an entry is gone', () => {
    const row = historyRowText({ id: 1, label: 'New file a.txt', time: 0, items: 1, gone: 'a.txt is no longer there.' }, 'en-US', 'UTC');
    expect(row.meta).toBe('1 item');
    expect(row.gone).toBe('a.txt is no longer there.');
  });
});

describe('focusAfterRemoval', () => {
  it.each([
    ['the next older entry takes the place', [5, 4, 3], [5, 3], 4, 3],
    ['the oldest gone: the one above it', [5, 4, 3], [5, 4], 3, 4],
    ['another process removed the next one too', [5, 4, 3, 2], [5, 2], 4, 2],
    ['nothing left', [5], [], 5, null],
    ['an id not listed before: the newest', [5, 4], [5, 4], 9, 5],
  ])('%s', (_name, before, after, removed, want) => {
    expect(focusAfterRemoval(before, after, removed)).toBe(want);
  });
});
