import { describe, expect, it } from 'vitest';
import { parentPath, type Location } from '../lib/paths';
import { beginLoad, isLatest, isLocation, makeTab, recordVisit, setLocation, snapshotLocation, stepBack, stepForward, upOf } from './tabs';

const dir = (path: string): Location => ({ kind: 'dir', path });

describe('tabs', () => {
  it('carries the fields of its kind only', () => {
    const tab = makeTab({ kind: 'search', root: '/a', query: 'x', content: '' }, 'details');
    expect(tab).toMatchObject({ kind: 'search', searchId: null, searching: false });
    setLocation(tab, dir('/a'));
    expect(tab).toMatchObject({ kind: 'dir', cmp: null });
    expect('searchId' in tab).toBe(false);
    setLocation(tab, { kind: 'archive', archive: '/z.zip', inner: '' });
    if (tab.kind !== 'archive') throw new Error('kind');
    tab.arcItems = { archive: '/z.zip', items: [] };
    // Inside the same archive the member list stays; another archive drops it.
    setLocation(tab, { kind: 'archive', archive: '/z.zip', inner: 'docs' });
    expect(tab.kind === 'archive' && tab.arcItems).toEqual({ archive: '/z.zip', items: [] });
    setLocation(tab, { kind: 'archive', archive: '/y.zip', inner: '' });
    expect(tab.kind === 'archive' && tab.arcItems).toBeNull();
  });

  it('walks history back and forward', () => {
    const tab = makeTab(dir('/a'), 'details');
    recordVisit(tab);
    setLocation(tab, dir('/b'));
    recordVisit(tab);
    setLocation(tab, dir('/c'));
    const back = stepBack(tab)!;
    setLocation(tab, back);
    expect([tab.loc, tab.back, tab.fwd]).toEqual([dir('/b'), [dir('/a')], [dir('/c')]]);
    const fwd = stepForward(tab)!;
    setLocation(tab, fwd);
    expect([tab.loc, tab.back, tab.fwd]).toEqual([dir('/c'), [dir('/a'), dir('/b')], []]);
    // A new visit empties forward.
    stepBack(tab);
    recordVisit(tab);
    expect(tab.fwd).toEqual([]);
    expect(stepForward(makeTab(dir('/x'), 'details'))).toBeNull();
  });

  it.each<[string, Location, Location | null]>([
    ['folder', dir('/a/b'), dir('/a')],
    ['root', dir('/'), { kind: 'pc' }],
    ['drive root', dir('C:\\'), { kind: 'pc' }],
    ['archive member', { kind: 'archive', archive: '/z.zip', inner: 'a/b' }, { kind: 'archive', archive: '/z.zip', inner: 'a' }],
    ['archive top', { kind: 'archive', archive: '/d/z.zip', inner: '' }, dir('/d')],
    ['search', { kind: 'search', root: '/r', query: 'q', content: '' }, dir('/r')],
    ['This PC', { kind: 'pc' }, null],
  ])('up from %s', (_n, loc, want) => expect(upOf(loc, parentPath)).toEqual(want));

  it('applies only the newest load', () => {
    const tab = makeTab(dir('/a'), 'details');
    const first = beginLoad(tab);
    const second = beginLoad(tab);
    expect([isLatest(tab, first), isLatest(tab, second), tab.loading]).toEqual([false, true, true]);
  });

  it('saves a search or archive tab as the oldest folder behind it', () => {
    const tab = makeTab({ kind: 'search', root: '/a', query: 'x', content: '' }, 'details');
    expect(snapshotLocation(tab)).toEqual({ kind: 'pc' });
    tab.back = [{ kind: 'pc' }, dir('/first'), dir('/second')];
    expect(snapshotLocation(tab)).toEqual(dir('/first'));
    setLocation(tab, dir('/now'));
    expect(snapshotLocation(tab)).toEqual(dir('/now'));
  });

  it('knows a stored Location', () => {
    expect([{ kind: 'pc' }, dir('/a'), { kind: 'archive', archive: '/z', inner: '' }].every(isLocation)).toBe(true);
    expect([null, 3, { kind: 'dir' }, { kind: 'search', root: '/' }, { kind: 'x' }].some(isLocation)).toBe(false);
  });
});
