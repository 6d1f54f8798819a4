import { describe, expect, it } from 'vitest';
import type { Entry } from '../backend/types';
import { deriveRows, isFiltering, rowIndexWhere, type RowSource } from './rows';

const entry = (name: string, is_dir = false, size = 0): Entry => ({
  name, path: `/t/${name}`, is_dir, size, modified: 0, created: 0, hidden: false, system: false, readonly: false, is_link: false, ext: name.split('.').pop() ?? '',
});
const all = [entry('b.txt', false, 5), entry('Zeta', true), entry('a.png', false, 9), entry('c.txt', false, 1)];
const tab = (over: Partial<RowSource> = {}): RowSource => ({
  loc: { kind: 'dir' }, all, rows: [], quick: '', filter: '', sort: 'name', desc: false, sizes: new Map(), focus: 0, ...over,
});
const names = (t: RowSource) => (deriveRows(t), t.rows.map((r) => r.name));

describe('deriveRows', () => {
  it.each<[string, Partial<RowSource>, string[]]>([
    ['folders first, then names', {}, ['Zeta', 'a.png', 'b.txt', 'c.txt']],
    ['by size, descending', { sort: 'size', desc: true }, ['Zeta', 'a.png', 'b.txt', 'c.txt']],
    ['the quick filter tests every name', { quick: 'a' }, ['Zeta', 'a.png']],
    ['the file filter keeps folders', { filter: '*.txt' }, ['Zeta', 'b.txt', 'c.txt']],
    ['both filters', { quick: 'b', filter: '*.txt' }, ['b.txt']],
    ['This PC keeps the order given', { loc: { kind: 'pc' } }, ['b.txt', 'Zeta', 'a.png', 'c.txt']],
  ])('%s', (_n, over, want) => expect(names(tab(over))).toEqual(want));

  it('keeps the focus within the rows', () => {
    const t = tab({ focus: 3, quick: 'Zeta' });
    deriveRows(t);
    expect(t.focus).toBe(0);
    expect(isFiltering(t)).toBe(true);
  });
});

describe('rowIndexWhere', () => {
  // Shown: Zeta, a.png, b.txt, c.txt (all holds them as b.txt, Zeta, a.png, c.txt).
  const shown = (over: Partial<RowSource> = {}) => {
    const t = tab(over);
    deriveRows(t);
    return t;
  };
  it.each<[string, Partial<RowSource>, (name: string) => boolean, number]>([
    ['the row of a path', {}, (n) => n === 'c.txt', 3],
    ['the first match as shown, not as loaded', {}, (n) => n.endsWith('.txt') || n === 'a.png', 1],
    ['a loaded row the filter hides', { quick: 'Zeta' }, (n) => n === 'b.txt', -1],
    ['no match', {}, () => false, -1],
  ])('%s', (_n, over, match, want) => expect(rowIndexWhere(shown(over), (r) => match(r.name))).toBe(want));
});
