import { describe, expect, it } from 'vitest';
import { jumpTarget, moveRule, pressRule, stepTarget, toggledAtFocus, visibleSelection, type SelState } from './selection';

const names = ['a', 'b', 'c', 'd', 'e'];
const state = (sel: string[], focus = 0, anchor = 0): SelState => ({
  rows: names.map((n) => ({ name: n, path: `/${n}` })),
  sel: new Set(sel.map((n) => `/${n}`)),
  focus,
  anchor,
});
const picked = (s: Set<string> | undefined) => [...(s ?? [])].map((p) => p.slice(1)).sort();
const P = (button: number, ctrl = false, shift = false) => ({ button, ctrl, shift });

describe('pointer rules', () => {
  it.each<[string, string[], number, number, ReturnType<typeof P>, string[] | null, boolean]>([
    ['plain press on a selected row waits for the release', ['a', 'b'], 0, 1, P(0), ['a', 'b'], true],
    ['plain press on an unselected row', ['a'], 0, 2, P(0), ['c'], false],
    ['ctrl toggles', ['a'], 0, 2, P(0, true), ['a', 'c'], false],
    ['ctrl takes a selected row out', ['a', 'c'], 0, 2, P(0, true), ['a'], false],
    ['shift selects the range from the anchor', ['a'], 1, 3, P(0, false, true), ['b', 'c', 'd'], false],
    ['ctrl+shift adds the range', ['e'], 0, 1, P(0, true, true), ['a', 'b', 'e'], false],
    ['right press on an unselected row selects it', ['a'], 0, 4, P(2), ['e'], false],
    ['right press on a selected row keeps the selection', ['a', 'b'], 0, 1, P(2), ['a', 'b'], false],
    ['empty space clears', ['a'], 0, -1, P(0), [], false],
    ['middle press changes nothing', ['a'], 0, 2, P(1), null, false],
    ['ctrl on empty space changes nothing', ['a'], 0, -1, P(0, true), null, false],
  ])('%s', (_n, sel, anchor, index, press, want, collapse) => {
    const r = pressRule(state(sel, 0, anchor), index, press);
    expect(r.change === null ? null : picked(r.change.sel)).toEqual(want);
    expect(r.collapse).toBe(collapse);
  });
});

describe('key rules', () => {
  it('moves, extends and keeps the selection', () => {
    expect(picked(moveRule(state(['a']), 2, false, false)!.sel)).toEqual(['c']);
    expect(moveRule(state(['a'], 0, 1), 3, true, false)).toMatchObject({ focus: 3, anchor: 1 });
    expect(picked(moveRule(state(['a'], 0, 1), 3, true, false)!.sel)).toEqual(['b', 'c', 'd']);
    expect(picked(moveRule(state(['a']), 9, false, true)!.sel)).toEqual(['a']);
    expect(moveRule(state(['a']), 9, false, true)!.focus).toBe(4);
    expect(moveRule({ rows: [], sel: new Set(), focus: 0, anchor: 0 }, 1, false, false)).toBeNull();
  });

  it.each<[string, number, boolean, number | null]>([
    ['down', 4, false, 5],
    ['right', 4, false, null],
    ['right', 4, true, 5],
    ['up', 4, true, 0],
    ['pageDown', 4, false, 4 + 3 * 4],
    ['home', 4, false, 0],
    ['end', 4, false, 4],
  ])('%s from %s (tiles %s)', (step, focus, tiles, want) => {
    const g = tiles ? { perLine: 4, pageLines: 4, tiles } : { perLine: 1, pageLines: 4, tiles };
    const s = { focus, rows: state([]).rows };
    const got = stepTarget(s, step as never, g);
    expect(got).toBe(want === null ? null : step === 'pageDown' ? focus + 3 * g.perLine : want);
  });

  it('toggles the focused row and reads the selection in list order', () => {
    expect(picked(toggledAtFocus(state(['a'], 1)) ?? undefined)).toEqual(['a', 'b']);
    expect(picked(toggledAtFocus(state(['a', 'b'], 1)) ?? undefined)).toEqual(['a']);
    expect(visibleSelection(state(['d', 'b'])).map((r) => r.name)).toEqual(['b', 'd']);
  });

  it('jumps by typed letters, wrapping around', () => {
    const s = { rows: ['apple', 'banana', 'avocado', 'berry'].map((name) => ({ name, path: name })), focus: 0 };
    expect(jumpTarget(s, 'a')).toBe(2);
    expect(jumpTarget({ ...s, focus: 2 }, 'a')).toBe(0);
    expect(jumpTarget({ ...s, focus: 1 }, 'be')).toBe(3);
    expect(jumpTarget(s, 'z')).toBeNull();
  });
});
