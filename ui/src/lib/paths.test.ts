import { describe, expect, it } from 'vitest';
import {
  baseName,
  expandHome,
  isWinPath,
  joinPath,
  locationTitle,
  normalizePath,
  parentPath,
  pathSegments,
  samePath,
  samePathAs,
  sameVolume,
  type Location,
} from './paths';

describe('normalizePath', () => {
  const cases: [string, string][] = [
    ['  C:\\Data  ', 'C:\\Data'],
    ['"c:/Users/ann/"', 'C:\\Users\\ann'],
    ['c:', 'C:\\'],
    ['C:\\', 'C:\\'],
    ['C:\\Data\\\\', 'C:\\Data'],
    ['\\\\server\\share\\', '\\\\server\\share'],
    ['C:Data\\', 'C:Data'],
    ['/srv/data/', '/srv/data'],
    ['///', '/'],
    ['/', '/'],
    ['"/home/ann"', '/home/ann'],
    ['"unbalanced', '"unbalanced'],
    ['', ''],
  ];
  it.each(cases)('%j → %j', (input, want) => expect(normalizePath(input)).toBe(want));
});

describe('parentPath', () => {
  const cases: [string, string | null][] = [
    ['', null],
    ['C:\\', null],
    ['C:', null],
    ['C:\\Data', 'C:\\'],
    ['C:\\Data\\Sub\\', 'C:\\Data'],
    ['\\\\server\\share', null],
    ['\\\\server\\share\\', null],
    ['\\\\server\\share\\dir', '\\\\server\\share'],
    ['C:Data', null],
    ['/', null],
    ['/home', '/'],
    ['/home/ann/', '/home'],
    ['relative', '/'],
  ];
  it.each(cases)('%j → %j', (input, want) => expect(parentPath(input)).toBe(want));
});

describe('baseName, joinPath, isWinPath', () => {
  it.each([
    ['C:\\', 'C:'],
    ['C:\\Data\\', 'Data'],
    ['/home/ann', 'ann'],
    ['/', '/'],
    ['\\\\server\\share', 'share'],
  ])('baseName %j → %j', (input, want) => expect(baseName(input)).toBe(want));

  it.each([
    ['C:\\', 'a.txt', 'C:\\a.txt'],
    ['C:\\Data', 'a.txt', 'C:\\Data\\a.txt'],
    ['/', 'etc', '/etc'],
    ['/home', 'ann', '/home/ann'],
    ['/home/', 'ann', '/home/ann'],
    ['\\\\srv\\share', 'x', '\\\\srv\\share\\x'],
  ])('joinPath %j %j → %j', (folder, name, want) => expect(joinPath(folder, name)).toBe(want));

  it('tells path shapes apart', () => {
    expect([isWinPath('C:\\'), isWinPath('\\\\s\\x'), isWinPath('/c:'), isWinPath('c')]).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });
});

describe('pathSegments', () => {
  it.each<[string, [string, string][]]>([
    ['C:\\Data\\Sub', [['C:', 'C:\\'], ['Data', 'C:\\Data'], ['Sub', 'C:\\Data\\Sub']]],
    ['c:\\', [['C:', 'C:\\']]],
    ['\\\\server\\share\\dir', [['\\\\server\\share', '\\\\server\\share\\'], ['dir', '\\\\server\\share\\dir']]],
    ['/', [['/', '/']]],
    ['/home//ann', [['/', '/'], ['home', '/home'], ['ann', '/home/ann']]],
  ])('%j', (path, want) => {
    expect(pathSegments(path).map((s) => [s.label, s.path])).toEqual(want);
  });
});

describe('samePath and sameVolume', () => {
  it.each<[string, string, boolean]>([
    ['C:\\Data', 'c:/data/', true],
    ['"C:\\Data"', 'C:\\DATA', true],
    ['\\\\Srv\\Share', '\\\\srv\\share\\', true],
    ['/home/Ann', '/home/ann', false],
    ['/home/ann/', '/home/ann', true],
    ['C:\\a', '/a', false],
  ])('samePath %j %j → %s', (a, b, want) => {
    expect(samePath(a, b)).toBe(want);
    expect(samePathAs(b)(a)).toBe(want);
    expect(samePathAs(a)(b)).toBe(want);
  });

  it.each<[string, string, boolean]>([
    ['C:\\a', 'c:\\b', true],
    ['C:\\a', 'D:\\a', false],
    ['\\\\srv\\share\\a', '\\\\SRV\\Share\\b', true],
    ['\\\\srv\\one\\a', '\\\\srv\\two\\a', false],
    ['/home', '/mnt/usb', true],
    ['/home', 'C:\\', false],
  ])('sameVolume %j %j → %s', (a, b, want) => expect(sameVolume(a, b)).toBe(want));
});

describe('locationTitle', () => {
  it.each<[Location, string]>([
    [{ kind: 'pc' }, 'This PC'],
    [{ kind: 'dir', path: 'C:\\' }, 'C:\\'],
    [{ kind: 'dir', path: 'C:\\Data\\' }, 'Data'],
    [{ kind: 'dir', path: '/' }, '/'],
    [{ kind: 'dir', path: '/home/ann' }, 'ann'],
    [{ kind: 'search', root: '/x', query: '*.pdf', content: '' }, 'Search: *.pdf'],
    [{ kind: 'search', root: '/x', query: '', content: 'hello' }, 'Search: hello'],
    [{ kind: 'archive', archive: 'C:\\a\\b.zip', inner: '' }, 'b.zip'],
    [{ kind: 'archive', archive: '/a/b.zip', inner: 'docs/img' }, 'b.zip › img'],
  ])('%j → %j', (loc, want) => expect(locationTitle(loc)).toBe(want));
});

describe('expandHome', () => {
  it.each([
    ['~', '/home/ann', '/home/ann'],
    ['~/', '/home/ann', '/home/ann'],
    ['~/Pictures/2024', '/home/ann', '/home/ann/Pictures/2024'],
    [' ~/a ', '/home/ann/', '/home/ann/a'],
    ['~ann/x', '/home/ann', '~ann/x'],
    ['/tmp/~', '/home/ann', '/tmp/~'],
    ['~', null, '~'],
    ['~', 'C:\\Users\\ann', '~'],
  ])('%s with home %s is %s', (text, home, want) => {
    expect(expandHome(text, home)).toBe(want);
  });
});
