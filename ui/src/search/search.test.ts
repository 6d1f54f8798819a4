import { describe, expect, it } from 'vitest';
import type { SearchEvent } from '../backend/types';
import type { SortKey } from '../lib/sort';
import { sortEntries } from '../lib/sort';
import { deriveRows, type Row, type RowSource } from '../model/rows';
import { mergeResults } from './merge';
import { KEEP_AFTER_DONE_MS, PendingSearches, type Timers } from './pending';

const entry = (name: string, over: Partial<Row> = {}): Row => ({
  name,
  path: `/r/${name}`,
  is_dir: false,
  size: name.length * 10,
  modified: name.charCodeAt(0) * 1000,
  created: 0,
  hidden: false,
  system: false,
  readonly: false,
  is_link: false,
  ext: name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '',
  ...over,
});

const source = (sort: SortKey, desc: boolean, quick = '', filter = ''): RowSource => ({
  loc: { kind: 'search' },
  all: [],
  rows: [],
  quick,
  filter,
  sort,
  desc,
  sizes: new Map(),
  focus: 0,
});

describe('mergeResults', () => {
  const names = ['file10.txt', 'File2.TXT', 'b.pdf', 'a.pdf', 'zeta', 'Alpha', 'file1.txt', 'same', 'Same', 'c.md', 'é.txt', 'e.txt'];
  const batches = [
    names.slice(0, 4).map((n) => entry(n)),
    [entry('zeta', { is_dir: true, path: '/r/x/zeta' }), ...names.slice(5, 8).map((n) => entry(n))],
    names.slice(8).map((n) => entry(n, { path: `/r/y/${n}` })),
  ];

  // Merging batch by batch gives what sorting everything at once gives, in
  // every key and direction, with and without filters.
  it.each([
    ['name', false, '', ''],
    ['name', true, '', ''],
    ['size', false, '', ''],
    ['modified', true, '', ''],
    ['type', false, '', ''],
    ['name', false, 'f*', ''],
    ['name', false, '', '*.pdf'],
  ] as const)('sort %s desc %s quick %j filter %j', (sort, desc, quick, filter) => {
    const tab = source(sort, desc, quick, filter);
    for (const b of batches) mergeResults(tab, b);
    const whole = source(sort, desc, quick, filter);
    whole.all = batches.flat();
    deriveRows(whole);
    expect(tab.rows.map((r) => r.path)).toEqual(whole.rows.map((r) => r.path));
    expect(tab.all).toHaveLength(names.length);
  });

  it('keeps the focus on its row when rows go in before it', () => {
    const tab = source('name', false);
    mergeResults(tab, [entry('m.txt'), entry('n.txt')]);
    tab.focus = 1; // n.txt
    mergeResults(tab, [entry('a.txt'), entry('b.txt'), entry('z.txt')]);
    expect(tab.rows[tab.focus].name).toBe('n.txt');
  });

  it('adds 10,000 rows in batches of 200 in sorted order', () => {
    const tab = source('name', false);
    const all: Row[] = [];
    for (let b = 0; b < 50; b++) {
      const batch = Array.from({ length: 200 }, (_, i) => entry(`f${(b * 7919 + i * 104729) % 100003}_${b}_${i}.txt`));
      all.push(...batch);
      mergeResults(tab, batch);
    }
    expect(tab.rows.map((r) => r.name)).toEqual(sortEntries(all, 'name', false, new Map()).map((r) => r.name));
  });
});

// Timers run by hand.
function manualTimers(): Timers & { fire(): void; count(): number } {
  let jobs: { fn: () => void; ms: number }[] = [];
  return {
    set: (fn, ms) => {
      const job = { fn, ms };
      jobs.push(job);
      return job;
    },
    clear: (h) => {
      jobs = jobs.filter((j) => j !== h);
    },
    fire: () => {
      const now = jobs;
      jobs = [];
      for (const j of now) j.fn();
    },
    count: () => jobs.length,
  };
}

const ev = (id: number, names: string[], done = false): SearchEvent => ({
  id,
  entries: names.map((n) => entry(n)),
  done,
  found: done ? names.length : 0,
});

describe('PendingSearches', () => {
  it('hands events over in arrival order, once', () => {
    const p = new PendingSearches(manualTimers());
    p.hold(ev(7, ['a']));
    p.hold(ev(8, ['x']));
    p.hold(ev(7, ['b']));
    p.hold(ev(7, [], true));
    expect(p.take(7).map((e) => e.entries.map((x) => x.name).join('') + (e.done ? '!' : ''))).toEqual(['a', 'b', '!']);
    expect(p.take(7)).toEqual([]);
    expect(p.events.has(8)).toBe(true);
  });

  it('drops an unclaimed search some seconds after its final event, not before', () => {
    const timers = manualTimers();
    const p = new PendingSearches(timers);
    p.hold(ev(3, ['a']));
    expect(timers.count()).toBe(0); // still running: kept
    p.hold(ev(3, [], true));
    expect(timers.count()).toBe(1);
    expect(KEEP_AFTER_DONE_MS).toBeGreaterThanOrEqual(2000);
    timers.fire();
    expect(p.size).toBe(0);
  });

  it('a claim before the drop cancels it', () => {
    const timers = manualTimers();
    const p = new PendingSearches(timers);
    p.hold(ev(4, [], true));
    expect(p.take(4)).toHaveLength(1);
    expect(timers.count()).toBe(0);
  });

  it('stores nothing for a search given up, and forgets it at its final event', () => {
    const p = new PendingSearches(manualTimers());
    p.hold(ev(5, ['a']));
    p.abandon(5);
    expect(p.events.has(5)).toBe(false);
    p.hold(ev(5, ['b']));
    expect(p.events.has(5)).toBe(false);
    p.hold(ev(5, [], true));
    expect(p.size).toBe(0);
    // A search given up after its end leaves nothing behind either.
    p.hold(ev(6, [], true));
    p.abandon(6);
    expect(p.size).toBe(0);
  });
});
