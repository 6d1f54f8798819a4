import { describe, expect, it } from 'vitest';
import { defaultSettings, makeTab, readSettings, SETTINGS_KEY, snapshotLocation, writeSettings } from './state';

const storageWith = (text: string | null) => ({ getItem: (k: string) => (k === SETTINGS_KEY ? text : null) });

describe('readSettings', () => {
  it.each<[string, string | null, Record<string, unknown>]>([
    ['nothing stored', null, {}],
    ['not JSON', '{oops', {}],
    ['not a record', '[1,2]', {}],
    ['null', 'null', {}],
    ['some fields', '{"zoom":1.2,"favorites":["/a"]}', { zoom: 1.2, favorites: ['/a'] }],
    ['unknown fields stay', '{"later":true}', { later: true }],
  ])('%s', (_name, text, over) => {
    expect(readSettings(storageWith(text))).toEqual({ ...defaultSettings(), ...over });
  });

  it('survives a storage that throws', () => {
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
    expect(readSettings(broken)).toEqual(defaultSettings());
    expect(() => writeSettings(defaultSettings(), broken)).not.toThrow();
  });
});

describe('snapshotLocation', () => {
  it('keeps folders and "This PC"; a search or archive becomes the oldest folder behind it', () => {
    const tab = makeTab({ kind: 'search', root: '/a', query: 'x', content: '' }, 'details');
    expect(snapshotLocation(tab)).toEqual({ kind: 'pc' });
    tab.back = [{ kind: 'pc' }, { kind: 'dir', path: '/first' }, { kind: 'dir', path: '/second' }];
    expect(snapshotLocation(tab)).toEqual({ kind: 'dir', path: '/first' });
    tab.loc = { kind: 'dir', path: '/now' };
    expect(snapshotLocation(tab)).toEqual({ kind: 'dir', path: '/now' });
  });
});
