import { describe, expect, it } from 'vitest';
import type { Entry } from '../backend/types';
import { mergeBatch, type FolderBatch, type LiveTarget } from './live';
import { deriveRows } from './rows';

const entry = (name: string, over: Partial<Entry> = {}): Entry => ({
  name, path: `/t/${name}`, is_dir: false, size: 1, modified: 0, created: 0, hidden: name.startsWith('.'), system: false, readonly: false, is_link: false, ext: name.includes('.') ? name.split('.').pop()! : '', ...over,
});
const dir = (name: string) => entry(name, { is_dir: true, size: 0 });
const gone = (name: string) => `/t/${name}`;

// Shown by name: sub, a.txt, c.txt, e.txt.
function shown(over: Partial<LiveTarget> = {}): LiveTarget {
  const t: LiveTarget = {
    loc: { kind: 'dir' }, all: [entry('c.txt'), dir('sub'), entry('a.txt'), entry('e.txt')], rows: [], quick: '', filter: '', sort: 'name', desc: false,
    sizes: new Map(), focus: 0, anchor: 0, sel: new Set(), ...over,
  };
  deriveRows(t);
  return t;
}
const names = (t: LiveTarget) => t.rows.map((r) => r.name);
const at = (t: LiveTarget, i: number) => t.rows[i]?.name;

describe('mergeBatch', () => {
  it.each<[string, Partial<LiveTarget>, FolderBatch, string[]]>([
    ['a new file lands in name order', {}, { changed: [entry('b.txt')], removed: [] }, ['sub', 'a.txt', 'b.txt', 'c.txt', 'e.txt']],
    ['a new folder goes among the folders', {}, { changed: [dir('zz')], removed: [] }, ['sub', 'zz', 'a.txt', 'c.txt', 'e.txt']],
    ['descending', { desc: true }, { changed: [entry('b.txt')], removed: [] }, ['sub', 'e.txt', 'c.txt', 'b.txt', 'a.txt']],
    ['by size', { sort: 'size' }, { changed: [entry('big', { size: 99 }), entry('b0', { size: 0 })], removed: [] }, ['sub', 'b0', 'a.txt', 'c.txt', 'e.txt', 'big']],
    ['a rename is a removal and an addition', {}, { changed: [entry('z.txt')], removed: [gone('a.txt')] }, ['sub', 'c.txt', 'e.txt', 'z.txt']],
    ['a change moves the row where its new size sorts', { sort: 'size' }, { changed: [entry('a.txt', { size: 50 })], removed: [] }, ['sub', 'c.txt', 'e.txt', 'a.txt']],
    ['the quick filter applies to new rows', { quick: '*.txt' }, { changed: [entry('b.txt'), entry('b.png')], removed: [] }, ['a.txt', 'b.txt', 'c.txt', 'e.txt']],
    ['the file filter never hides folders', { filter: '*.txt' }, { changed: [dir('new'), entry('b.png')], removed: [] }, ['new', 'sub', 'a.txt', 'c.txt', 'e.txt']],
    ['hidden entries stay out unless shown', {}, { changed: [entry('.secret')], removed: [] }, ['sub', 'a.txt', 'c.txt', 'e.txt']],
    ['a removal of what the tab never had', {}, { changed: [], removed: [gone('nothing')] }, ['sub', 'a.txt', 'c.txt', 'e.txt']],
    ['many new rows at once', {}, { changed: Array.from({ length: 300 }, (_, i) => entry(`n${i}`)), removed: [] }, ['sub', 'a.txt', 'c.txt', 'e.txt', ...Array.from({ length: 300 }, (_, i) => `n${i}`)]],
  ])('%s', (_n, over, batch, want) => {
    const t = shown(over);
    mergeBatch(t, batch, false);
    expect(names(t)).toEqual(want);
    // The loaded rows hold every row shown, and the filtered ones too.
    expect(t.rows.every((r) => t.all.includes(r))).toBe(true);
    if (!over.quick && !over.filter) expect(t.all.length).toBe(want.length);
  });

  it('keeps the focus, the anchor and the selection on their entries', () => {
    const t = shown({ focus: 2, anchor: 3, sel: new Set([gone('c.txt'), gone('e.txt')]) });
    mergeBatch(t, { changed: [entry('0.txt'), entry('b.txt')], removed: [] }, false);
    expect([at(t, t.focus), at(t, t.anchor)]).toEqual(['c.txt', 'e.txt']);
    expect(t.sel).toEqual(new Set([gone('c.txt'), gone('e.txt')]));
  });

  it.each<[string, number, string[], string | undefined]>([
    ['a removed focused row hands the focus to the next', 2, ['c.txt'], 'e.txt'],
    ['past the last, to the one before', 3, ['e.txt'], 'c.txt'],
    ['over a run of removed rows', 1, ['a.txt', 'c.txt'], 'e.txt'],
    ['every row gone', 0, ['sub', 'a.txt', 'c.txt', 'e.txt'], undefined],
  ])('%s', (_n, focus, removed, want) => {
    const t = shown({ focus, anchor: focus, sel: new Set(removed.map(gone)) });
    mergeBatch(t, { changed: [], removed: removed.map(gone) }, false);
    expect(at(t, t.focus)).toBe(want);
    expect(t.anchor).toBe(t.focus);
    expect(t.sel.size).toBe(0);
  });

  it('answers false for a change it already holds, and changes nothing', () => {
    const t = shown({ focus: 1 });
    const rows = t.rows;
    expect(mergeBatch(t, { changed: [entry('a.txt')], removed: [gone('gone-before')] }, false)).toBe(false);
    expect(t.rows).toBe(rows);
    expect(mergeBatch(t, { changed: [entry('a.txt', { size: 2 })], removed: [] }, false)).toBe(true);
    expect(t.rows[t.focus].size).toBe(2);
  });

  it.each([10, 100])('removes %i rows of a long list and keeps the focus on its row', (count) => {
    const many = Array.from({ length: 200 }, (_, i) => entry(`f${String(i).padStart(3, '0')}`));
    const t = shown({ all: many.slice(), focus: 150, anchor: 150 });
    const removed = many.slice(0, count).map((e) => e.path);
    mergeBatch(t, { changed: [entry('f150', { size: 7 })], removed }, false);
    expect(t.rows.map((r) => r.name)).toEqual(many.slice(count).map((e) => e.name));
    expect(t.all.length).toBe(200 - count);
    expect([at(t, t.focus), t.rows[t.focus].size]).toEqual(['f150', 7]);
  });

  it('shows hidden entries when asked', () => {
    const t = shown();
    mergeBatch(t, { changed: [entry('.secret')], removed: [] }, true);
    expect(names(t)).toContain('.secret');
  });
});
