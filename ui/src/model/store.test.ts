import { describe, expect, it } from 'vitest';
import { invalidate, subscribe } from './store';

describe('store', () => {
  it('calls the subscribers of one region with the pane, until they leave', () => {
    const seen: string[] = [];
    const stop = subscribe('list', (p) => seen.push(`a${p}`));
    subscribe('list', (p) => seen.push(`b${p}`));
    subscribe('status', () => seen.push('status'));
    invalidate('list', 1);
    stop();
    invalidate('list', 0);
    expect(seen).toEqual(['a1', 'b1', 'b0']);
  });
});
