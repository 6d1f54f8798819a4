import { describe, expect, it } from 'vitest';
import { samePath } from '../lib/paths';
import { defaultSettings, readSettings, SETTINGS_KEY, toggledFavorites, withRecent, writeSettings, zoomAfter } from './settings';

const storageWith = (text: string | null) => ({ getItem: (k: string) => (k === SETTINGS_KEY ? text : null) });

describe('readSettings', () => {
  it.each<[string, string | null, Record<string, unknown>]>([
    ['nothing stored', null, {}],
    ['not JSON', '{oops', {}],
    ['not a record', '[1,2]', {}],
    ['null', 'null', {}],
    ['some fields', '{"zoom":1.2,"favorites":["/a"]}', { zoom: 1.2, favorites: ['/a'] }],
    ['unknown fields stay', '{"later":true}', { later: true }],
    // Every check of a stored value is made here, once.
    ['fields of the wrong type fall back', '{"advanced":"yes","view":"tiles","openMode":3,"zoom":"big","favorites":"/a"}', {}],
    ['lists keep their texts only', '{"favorites":["/a",3,null,"/b"],"recent":[{},"/r"],"savedFilters":[1]}', { favorites: ['/a', '/b'], recent: ['/r'], savedFilters: [] }],
    ['the zoom is held within its limits', '{"zoom":9}', { zoom: 1.6 }],
    ['the active pane is 0 or 1', '{"activePane":7}', { activePane: 0 }],
    [
      'panes keep their Locations',
      '{"panes":[{"tabs":[{"kind":"dir","path":"/a"},{"kind":"dir"},{"kind":"nope"},{"kind":"pc"}],"active":"x"},7]}',
      { panes: [{ tabs: [{ kind: 'dir', path: '/a' }, { kind: 'pc' }], active: 0 }, { tabs: [], active: 0 }] },
    ],
  ])('%s', (_name, text, over) => {
    expect(readSettings(storageWith(text))).toEqual({ ...defaultSettings(), ...over });
  });

  it('survives a storage that throws', () => {
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
    expect(readSettings(broken)).toEqual(defaultSettings());
    expect(() => writeSettings(defaultSettings(), broken)).not.toThrow();
  });
});

describe('value rules', () => {
  it.each<[number, 1 | -1 | 0, number]>([
    [1, 1, 1.1],
    [1.5, 1, 1.6],
    [1.6, 1, 1.6],
    [0.9, -1, 0.8],
    [0.8, -1, 0.8],
    [1.4, 0, 1],
  ])('zoom %s step %s is %s', (z, d, want) => expect(zoomAfter(z, d)).toBe(want));

  it('puts a recent folder first, once, and keeps twelve', () => {
    const many = Array.from({ length: 12 }, (_, i) => `/f${i}`);
    expect(withRecent(['/a', '/b', '/c'], '/b', samePath)).toEqual(['/b', '/a', '/c']);
    expect(withRecent(['C:\\A'], 'c:\\a', samePath)).toEqual(['c:\\a']);
    expect(withRecent(many, '/new', samePath)).toEqual(['/new', ...many.slice(0, 11)]);
  });

  it('adds a favorite, or takes it out by the same-path rule', () => {
    expect(toggledFavorites(['/a'], '/b', samePath)).toEqual({ list: ['/a', '/b'], added: true });
    expect(toggledFavorites(['/a', '/b'], '/a', samePath)).toEqual({ list: ['/b'], added: false });
    expect(toggledFavorites(['/home/Ann'], '/home/ann', samePath).added).toBe(true);
  });
});
