import { describe, expect, it } from 'vitest';
import { expandListing, fromWire, type WireListing } from './wire';

const wire: WireListing = {
  dir: '/f/',
  names: ['a.txt', 'sub', 'x\udcff'],
  paths: [[2, '/g/x\udcff']],
  exts: ['txt', ''],
  ext: [0, 1, 1],
  flags: [2 | 8, 1 | 16, 16 | 32],
  size: [5, 0, 9],
  deltas: true,
  modified: [1700000000000, -100, 0],
  created: [-5, 0, 7],
};

describe('compact listings', () => {
  it('expand into records in the listing order, times added up, odd paths kept', () => {
    expect(expandListing(wire)).toStrictEqual([
      { name: 'a.txt', path: '/f/a.txt', is_dir: false, size: 5, modified: 1700000000000, created: 1699999999995, hidden: true, system: false, readonly: true, is_link: false, ext: 'txt', broken_link: false },
      { name: 'sub', path: '/f/sub', is_dir: true, size: 0, modified: 1699999999900, created: 1699999999900, hidden: false, system: false, readonly: false, is_link: true, ext: '', broken_link: false },
      { name: 'x\udcff', path: '/g/x\udcff', is_dir: false, size: 9, modified: 1699999999900, created: 1699999999907, hidden: false, system: false, readonly: false, is_link: true, ext: '', broken_link: true },
    ]);
    expect(expandListing({ ...wire, deltas: false }).map((e) => [e.modified, e.created])).toEqual([[1700000000000, -5], [-100, 0], [0, 7]]);
  });

  it('leave plain answers and other commands as they came', () => {
    const plain = [{ name: 'a' }];
    expect(fromWire('list_dir', plain)).toBe(plain);
    expect(fromWire('stat', wire)).toBe(wire);
    expect(fromWire('list_dir', wire)).toHaveLength(3);
  });
});
