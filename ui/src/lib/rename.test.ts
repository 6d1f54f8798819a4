import { describe, expect, it } from 'vitest';
import {
  counterDigits,
  counterStart,
  counterStep,
  counterText,
  defaultRenameOptions,
  planNames,
  renamePairs,
  renameSummary,
  splitName,
  titleCase,
  type RenameItem,
  type RenameOptions,
} from './rename';

// 2024-03-05 09:07:03 local time, whatever the machine's zone.
const MODIFIED = new Date(2024, 2, 5, 9, 7, 3).getTime();

const file = (name: string, folder = '/data/Holiday'): RenameItem => ({
  name,
  path: `${folder}/${name}`,
  is_dir: false,
  modified: MODIFIED,
});
const dir = (name: string): RenameItem => ({ ...file(name), is_dir: true });

const opts = (o: Partial<RenameOptions>): RenameOptions => ({ ...defaultRenameOptions(), ...o });
const names = (items: RenameItem[], o: Partial<RenameOptions>) => planNames(items, opts(o)).map((r) => r.to);
const errors = (items: RenameItem[], o: Partial<RenameOptions>) => planNames(items, opts(o)).map((r) => r.error);

describe('splitName', () => {
  it.each([
    ['photo.jpg', false, 'photo', 'jpg'],
    ['archive.tar.gz', false, 'archive.tar', 'gz'],
    ['.gitignore', false, '.gitignore', ''],
    ['README', false, 'README', ''],
    ['trailing.', false, 'trailing', ''],
    ['v1.2', true, 'v1.2', ''],
  ])('%j (folder %j) → %j + %j', (name, isDir, stem, ext) => {
    expect(splitName(name, isDir)).toEqual({ stem, ext });
  });
});

describe('counter fields', () => {
  it.each([
    ['', 0, 1, 1],
    ['abc', 0, 1, 1],
    ['0', 0, 1, 1],
    ['5', 5, 5, 5],
    [' 7 ', 7, 7, 7],
    ['-2', -2, -2, 1],
    ['12', 12, 12, 9],
  ])('%j → start %j, step %j, digits %j', (text, start, step, digits) => {
    expect(counterStart(text)).toBe(start);
    expect(counterStep(text)).toBe(step);
    expect(counterDigits(text)).toBe(digits);
  });

  it.each([
    [1, 1, 3, 0, '001'],
    [1, 1, 3, 2, '003'],
    [10, 5, 1, 3, '25'],
    [998, 1, 3, 3, '1001'],
    [0, -1, 3, 2, '-002'],
  ])('start %j step %j digits %j at %j → %j', (start, step, digits, index, want) => {
    expect(counterText(start, step, digits, index)).toBe(want);
  });
});

describe('planNames tokens', () => {
  it.each<[string, RenameItem, string]>([
    ['[N].[E]', file('photo.jpg'), 'photo.jpg'],
    ['[N1-3]', file('Summer.jpg'), 'Sum'],
    ['[N4-99]', file('Summer.jpg'), 'mer'],
    ['[N0-2]', file('Summer.jpg'), 'Su'],
    ['x[N9-12]', file('Summer.jpg'), 'x'],
    ['[N3-1]x', file('Summer.jpg'), 'x'],
    ['[F] copy', file('a.txt'), 'a.txt copy'],
    ['[P]-[N].[E]', file('a.txt'), 'Holiday-a.txt'],
    ['[P][N].[E]', file('a.txt', ''), 'a.txt'],
    ['[D] [T].[E]', file('a.txt'), '2024-03-05 090703.txt'],
    ['[D]', { ...file('a.txt'), modified: 0 }, '1970-01-01'],
    ['[T]', { ...file('a.txt'), modified: 0 }, '000000'],
    ['[n].[e]', file('a.txt'), '[n].[e]'],
    // a folder has no extension: the trailing dot goes
    ['[N].[E]', dir('v1.2'), 'v1.2'],
    ['[N].[E]', file('README'), 'README'],
    // only one trailing dot is removed
    ['[N]..', file('README'), 'README.'],
    // token-like text in a name is never replaced in turn
    ['[N].[E]', file('Take [C].mp3'), 'Take [C].mp3'],
    ['[N] [C]', file('[E][N].x'), '[E][N] 1'],
    ['  [N].[E]  ', file('a.txt'), 'a.txt'],
  ])('%j on %j → %j', (pattern, item, want) => {
    expect(planNames([item], opts({ pattern }))[0].to).toBe(want);
  });

  it('counts from start by step, padded to digits; the extension only when asked for', () => {
    const items = [file('a.jpg'), file('b.jpg'), file('c.jpg')];
    expect(names(items, { pattern: 'Photo [C]', start: '1', step: '1', digits: '3' })).toEqual([
      'Photo 001',
      'Photo 002',
      'Photo 003',
    ]);
    expect(names(items, { pattern: '[C].[E]', start: '', step: '0', digits: 'x' })).toEqual([
      '0.jpg',
      '1.jpg',
      '2.jpg',
    ]);
  });
});

describe('planNames find and replace', () => {
  it.each<[Partial<RenameOptions>, string, string]>([
    [{ find: 'IMG_', replace: 'Trip ' }, 'IMG_001.jpg', 'Trip 001.jpg'],
    [{ find: 'a', replace: 'o' }, 'banana.txt', 'bonono.txt'],
    [{ find: 'A', replace: 'o' }, 'banana.txt', 'banana.txt'],
    // a plain replacement is taken literally
    [{ find: 'q', replace: '$&$1' }, 'q.txt', '$&$1.txt'],
    [{ find: '(\\d+)-(\\d+)', replace: '$2-$1', regex: true }, '2024-05.csv', '05-2024.csv'],
    [{ find: '\\s+', replace: '_', regex: true }, 'my  holiday pic.png', 'my_holiday_pic.png'],
    [{ find: '.', replace: '_', regex: false }, 'a.b.c', 'a_b_c'],
    // replacing runs on the filled pattern, so it can touch the extension
    [{ find: 'jpg', replace: 'jpeg' }, 'a.jpg', 'a.jpeg'],
  ])('%j on %j → %j', (o, name, want) => {
    expect(planNames([file(name)], opts(o))[0]).toMatchObject({ to: want, error: null });
  });

  it('a find that is no valid regular expression marks every row and replaces nothing', () => {
    const rows = planNames([file('a(1).txt'), file('b.txt')], opts({ find: '(', regex: true }));
    expect(rows.map((r) => [r.to, r.error])).toEqual([
      ['a(1).txt', 'Bad pattern'],
      ['b.txt', 'Bad pattern'],
    ]);
    // the same text as a plain find is fine
    expect(names([file('a(1).txt')], { find: '(', replace: '[' })).toEqual(['a[1).txt']);
  });
});

describe('planNames letter case', () => {
  it.each([
    ['keep', 'My File.TXT'],
    ['lower', 'my file.txt'],
    ['upper', 'MY FILE.TXT'],
    ['title', 'My File.Txt'],
  ] as const)('%s', (caseMode, want) => {
    expect(names([file('My File.TXT')], { caseMode })).toEqual([want]);
  });

  it.each([
    ['hello world', 'Hello World'],
    ['HELLO_WORLD-again.(note)', 'Hello_World-Again.(Note)'],
    ['1st place', '1st Place'],
    ["o'neil", "O'neil"],
    ['élan vital', 'Élan Vital'],
    ['tab\tsep', 'Tab\tSep'],
  ])('title case of %j → %j', (text, want) => {
    expect(titleCase(text)).toBe(want);
  });
});

describe('planNames errors', () => {
  it('checks the untrimmed result with the page name check, shows it trimmed', () => {
    const [row] = planNames([file('a.txt')], opts({ pattern: '[N] ' }));
    expect(row.to).toBe('a');
    expect(row.error).toBe("Can't end with a dot or space");
  });

  it.each([
    ['[N]:[E]', 'Can\'t use \\ / : * ? " < > |'],
    ['con.[E]', 'Reserved by Windows'],
    ['', 'Empty name'],
  ])('%j → %j', (pattern, want) => {
    expect(errors([file('a.txt')], { pattern })).toEqual([want]);
  });

  it('uses the name check it is given', () => {
    const check = (n: string) => (n === 'nul' ? 'Reserved on Windows' : null);
    const rows = planNames([file('a.txt')], opts({ pattern: 'nul' }), check);
    expect(rows[0].error).toBe('Reserved on Windows');
  });

  it('marks names equal ignoring letter case, but keeps an earlier error', () => {
    const items = [file('A.txt'), file('a.TXT'), file('b.txt'), file('c.txt')];
    const rows = planNames(items, opts({ caseMode: 'lower' }));
    expect(rows.map((r) => r.error)).toEqual(['Duplicate name', 'Duplicate name', null, null]);

    const clash = planNames([file('x.txt'), file('y.txt')], opts({ pattern: 'same.' }));
    expect(clash.map((r) => r.error)).toEqual(["Can't end with a dot or space", "Can't end with a dot or space"]);

    // "a" and "a " trim to the same name: the bad row keeps its own error
    const mixed = planNames([file('a.txt'), file('b.txt')], opts({ pattern: '[N]', find: 'b', replace: 'a ' }));
    expect(mixed.map((r) => [r.to, r.error])).toEqual([
      ['a', 'Duplicate name'],
      ['a', "Can't end with a dot or space"],
    ]);
  });
});

describe('summary and pairs', () => {
  it('counts changing rows without error and rows with problems', () => {
    const rows = planNames([file('a.txt'), file('b.txt'), file('c.txt')], opts({ pattern: '[N]2.[E]' }));
    expect(renameSummary(rows, 'en-US')).toBe('3 names will change');
    rows[1].error = 'Duplicate name';
    rows[2].error = 'Bad pattern';
    expect(renameSummary(rows, 'en-US')).toBe('1 name will change, 2 with problems');
  });

  it('sends only the rows whose name changes, case-only changes included', () => {
    const rows = planNames([file('keep.txt'), file('Case.txt'), file('x.txt')], opts({ caseMode: 'lower' }));
    expect(renameSummary(rows, 'en-US')).toBe('1 name will change');
    expect(renamePairs(rows)).toEqual([['/data/Holiday/Case.txt', 'case.txt']]);
  });
});
