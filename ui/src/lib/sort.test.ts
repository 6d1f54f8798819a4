import { describe, expect, it } from 'vitest';
import { chooseSort, compareNames, inOrder, makeCollator, NameKeys, RunSorter, sortEntries, type SortableRow } from './sort';

const row = (name: string, is_dir = false, size = 0, modified = 0): SortableRow => ({
  name,
  path: '/x/' + name,
  is_dir,
  size,
  modified,
  ext: !is_dir && name.lastIndexOf('.') > 0 ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '',
});
const names = (rows: SortableRow[]) => rows.map((r) => r.name);
const keys = new NameKeys(makeCollator('en-US'));

describe('sortEntries', () => {
  const rows = [row('file10.txt', false, 5), row('b', true), row('File2.txt', false, 5), row('a', true), row('z.md', false, 1)];

  it('puts folders first and reads digits as numbers', () => {
    expect(names(sortEntries(rows, 'name', false, new Map(), keys))).toEqual(['a', 'b', 'File2.txt', 'file10.txt', 'z.md']);
    expect(names(sortEntries(rows, 'name', true, new Map(), keys))).toEqual(['b', 'a', 'z.md', 'file10.txt', 'File2.txt']);
  });

  it('sorts by size with unknown folders as -1 and ties by name', () => {
    const sizes = new Map([['/x/b', 100]]);
    expect(names(sortEntries(rows, 'size', false, sizes, keys))).toEqual(['a', 'b', 'z.md', 'File2.txt', 'file10.txt']);
    expect(names(sortEntries(rows, 'size', true, sizes, keys))).toEqual(['b', 'a', 'file10.txt', 'File2.txt', 'z.md']);
    // A calculation under way (-2) sorts below an unknown size.
    expect(names(sortEntries(rows, 'size', false, new Map([['/x/b', -2]]), keys)).slice(0, 2)).toEqual(['b', 'a']);
  });

  it('sorts by type and by date', () => {
    const r = [row('b.txt', false, 0, 3), row('a.zip', false, 0, 1), row('c.doc', false, 0, 2)];
    expect(names(sortEntries(r, 'type', false, new Map(), keys))).toEqual(['c.doc', 'b.txt', 'a.zip']);
    expect(names(sortEntries(r, 'modified', false, new Map(), keys))).toEqual(['a.zip', 'c.doc', 'b.txt']);
  });

  it('keeps the backend order of names equal but for case or accents', () => {
    const r = [row('Resume'), row('résumé'), row('RESUME')];
    expect(names(sortEntries(r, 'name', false, new Map(), keys))).toEqual(['Resume', 'résumé', 'RESUME']);
    expect(names(sortEntries(r, 'name', true, new Map(), keys))).toEqual(['Resume', 'résumé', 'RESUME']);
  });
});

describe('the key fast path', () => {
  it('orders ASCII names exactly as the collator does', () => {
    const collator = makeCollator('en-US');
    expect(keys.usable).toBe(true);
    // A fixed pseudo-random set over the characters that matter most.
    const alphabet = 'aAbBzZ0123456789 ._-~()[]#!,+=@$%&';
    let seed = 7;
    const rand = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    const list: string[] = ['file2', 'file10', 'file02', 'a1b', 'a01b', 'a1', 'a', '10', '9', ' a', '_a', 'a.b', 'a-b'];
    for (let i = 0; i < 3000; i++) {
      let s = '';
      const len = 1 + Math.floor(rand() * 8);
      for (let j = 0; j < len; j++) s += alphabet[Math.floor(rand() * alphabet.length)];
      list.push(s);
    }
    for (let i = 0; i + 1 < list.length; i++) {
      const [a, b] = [list[i], list[(i * 7919 + 13) % list.length]];
      expect(Math.sign(compareNames(a, b, keys)), `${a} vs ${b}`).toBe(Math.sign(collator.compare(a, b)));
    }
  });

  it('sorts a large folder by name exactly as one comparison at a time would', () => {
    // Folders and files mixed, names equal but for case, numbers of many
    // lengths, in a scrambled backend order; one name beyond ASCII turns the
    // whole list over to the collator, which must give the same order.
    let seed = 11;
    const rand = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    const list: SortableRow[] = [];
    for (let i = 0; i < 2000; i++) {
      const n = Math.floor(rand() * 300);
      const stem = ['file', 'File', 'FILE', 'dir', 'a', 'a b', 'a_b', 'x-'][Math.floor(rand() * 8)];
      list.push(row(`${stem}${n}${rand() < 0.5 ? '.txt' : ''}`, rand() < 0.2));
    }
    const reference = (rows: SortableRow[], desc: boolean) =>
      rows
        .map((r, i) => [r, i] as const)
        .sort(([a, i], [b, j]) => {
          if (a.is_dir !== b.is_dir) return a.is_dir ? -1 : 1;
          return (desc ? -1 : 1) * Math.sign(compareNames(a.name, b.name, keys)) || i - j;
        })
        .map(([r]) => r);
    for (const rows of [list, [...list, row('été')]]) {
      for (const desc of [false, true]) {
        expect(names(sortEntries(rows, 'name', desc, new Map(), keys))).toEqual(names(reference(rows, desc)));
      }
    }
  });

  it('sorts by size, date and type exactly as one comparison at a time would', () => {
    let seed = 5;
    const rand = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    const sizes = new Map<string, number>();
    const list: SortableRow[] = [];
    for (let i = 0; i < 1500; i++) {
      const dir = rand() < 0.2;
      const r = row(`${['a', 'B', 'b', 'x10', 'x9'][Math.floor(rand() * 5)]}${Math.floor(rand() * 40)}`, dir);
      r.path = `/f/${i}`;
      r.ext = ['', 'txt', 'TXT', 'md', 'tar', 'z9'][Math.floor(rand() * 6)];
      r.size = [0, 1, 255, 256, 4096, 2 ** 40, 2 ** 53 + 2][Math.floor(rand() * 7)];
      r.modified = [0, 1, 1700000000000, 1700000000001, 32503680000000][Math.floor(rand() * 5)];
      if (dir && rand() < 0.7) sizes.set(r.path, [-2, -1, 0, 77, 2 ** 40][Math.floor(rand() * 5)]);
      list.push(r);
    }
    const reference = (rows: SortableRow[], key: 'size' | 'modified' | 'type', desc: boolean) =>
      rows
        .map((r, i) => [r, i] as const)
        .sort(([a, i], [b, j]) => {
          if (a.is_dir !== b.is_dir) return a.is_dir ? -1 : 1;
          const num = (r: SortableRow) => (key === 'size' ? (r.is_dir ? (sizes.get(r.path) ?? -1) : r.size) : r.modified);
          let c = key === 'type' ? compareNames(a.ext, b.ext, keys) : num(a) - num(b);
          if (c === 0) c = compareNames(a.name, b.name, keys);
          return (desc ? -1 : 1) * Math.sign(c) || i - j;
        })
        .map(([r]) => r);
    for (const key of ['size', 'modified', 'type'] as const) {
      for (const desc of [false, true]) {
        expect(sortEntries(list, key, desc, sizes, keys), `${key} ${desc}`).toEqual(reference(list, key, desc));
      }
    }
  });

  it('falls back to the collator beyond ASCII', () => {
    expect(keys.key('é')).toBeNull();
    expect(compareNames('é', 'E', keys)).toBe(0);
    expect(compareNames('Ärger', 'Zebra', keys)).toBeLessThan(0);
  });

  it('is not used where a language tailors letters', () => {
    expect(new NameKeys(makeCollator('da')).usable).toBe(false);
  });
});

describe('RunSorter', () => {
  // Duplicate names, equal sizes and times, folders among files: ties must
  // come out in the list's order, as the whole sort leaves them.
  const many: SortableRow[] = [];
  for (let i = 0; i < 3000; i++) {
    const name = `${['Alpha', 'beta', 'file-', 'Zeta'][i % 4]}${(i * 7919) % 500}.${['txt', 'md', 'c'][i % 3]}`;
    many.push(row(name, i % 11 === 0, (i * 31) % 50, 1700000000000 + ((i * 13) % 97)));
  }
  const inParts = (rows: SortableRow[], sizes: number[]) => {
    const parts: SortableRow[][] = [];
    let at = 0;
    for (const n of sizes) {
      parts.push(rows.slice(at, at + n));
      at += n;
    }
    return parts;
  };

  it('answers exactly the whole sort, part by part, for every key but size and both directions', () => {
    for (const key of ['name', 'type', 'modified'] as const) {
      for (const desc of [false, true]) {
        for (const sizes of [[3000], [1000, 1000, 1000], [1, 2047, 900, 52], [0, 3000]]) {
          const sorter = new RunSorter<SortableRow>(key, desc, keys);
          for (const part of inParts(many, sizes)) sorter.add(part);
          expect(sorter.sorted(many), `${key} ${desc} ${sizes}`).toEqual(sortEntries(many, key, desc, new Map(), keys));
        }
      }
    }
  });

  it('leaves the whole sort to the caller: by size, beyond ASCII, or for another list', () => {
    const bySize = new RunSorter<SortableRow>('size', false, keys);
    bySize.add(many);
    expect(bySize.sorted(many)).toBeNull();
    const accents = new RunSorter<SortableRow>('name', false, keys);
    const two = [row('a'), row('résumé')];
    accents.add(two);
    expect(accents.sorted(two)).toBeNull();
    const other = new RunSorter<SortableRow>('name', false, keys);
    other.add(many.slice(0, 10));
    expect(other.sorted(many.slice(0, 9))).toBeNull();
    expect(other.sorted(many.slice(0, 10).map((r) => ({ ...r })))).toBeNull();
  });
});

describe('chooseSort', () => {
  it.each<[string, boolean, string, string, boolean]>([
    ['name', false, 'modified', 'modified', true],
    ['name', false, 'size', 'size', true],
    ['size', true, 'type', 'type', false],
    ['modified', true, 'name', 'name', false],
    ['name', false, 'name', 'name', true],
    ['size', true, 'size', 'size', false],
  ])('%s/%s then %s', (cur, desc, chosen, want, wantDesc) => {
    expect(chooseSort(cur as never, desc, chosen as never)).toEqual({ sort: want, desc: wantDesc });
  });
});

describe('inOrder', () => {
  it('takes an order only when it names every row once', () => {
    const rows = ['a', 'b', 'c'];
    const cases: [number[], string[] | null][] = [
      [[2, 0, 1], ['c', 'a', 'b']],
      [[0, 1], null],
      [[0, 1, 1], null],
      [[0, 1, 3], null],
      [[0, 1, -1], null],
      [[0, 1, 1.5], null],
    ];
    for (const [order, expected] of cases) expect(inOrder(rows, order), String(order)).toEqual(expected);
  });
});
