import { describe, expect, it } from 'vitest';
import { guessDelimiter, parseDelimited } from './delimited';

describe('guessDelimiter', () => {
  it.each([
    ['a,b,c', ','],
    ['a;b;c', ';'],
    ['a\tb\tc', '\t'],
    ['', ','],
    ['plain', ','],
    [';'.repeat(10) + ','.repeat(3), ';'],
    ['\t\t\t,,,', ','],
    [';;;,,,', ','],
    ['\t\t\t;;;;', '\t'],
    // only the first 2000 characters count
    ['x'.repeat(2000) + ';;;;', ','],
    ['x'.repeat(1999) + ';;;;', ';'],
  ])('%j → %j', (text, want) => {
    expect(guessDelimiter(text)).toBe(want);
  });
});

describe('parseDelimited', () => {
  it.each<[string, string[][]]>([
    ['', []],
    ['a,b,c', [['a', 'b', 'c']]],
    ['a,b\nc,d\n', [['a', 'b'], ['c', 'd']]],
    ['a,b\r\nc,d\r\n', [['a', 'b'], ['c', 'd']]],
    ['a\rb', [['a'], ['b']]],
    ['a\n\rb', [['a'], [''], ['b']]],
    ['a\n\nb', [['a'], [''], ['b']]],
    ['\n', [['']]],
    ['a,', [['a', '']]],
    [',', [['', '']]],
    ['a,b\nc', [['a', 'b'], ['c']]],
    ['name;size\nx;1', [['name', 'size'], ['x', '1']]],
    ['a\tb,c\td', [['a', 'b,c', 'd']]],
    // a quoted field holding the delimiter, a line break and a doubled quote
    ['"x,\n""y"""', [['x,\n"y"']]],
    ['h1,h2\n"a,b","line\r\nbreak"\n', [['h1', 'h2'], ['a,b', 'line\r\nbreak']]],
    // a quote inside a field is a character; text after a closing quote joins the field
    ['ab"c,d', [['ab"c', 'd']]],
    ['"ab"c,d', [['abc', 'd']]],
    ['"",x', [['', 'x']]],
    ['x,""', [['x', '']]],
    // an unclosed quote runs to the end
    ['"open,\nrest', [['open,\nrest']]],
    // rows of different lengths stay as they are
    ['a,b,c\nd\ne,f', [['a', 'b', 'c'], ['d'], ['e', 'f']]],
  ])('%j', (text, want) => {
    expect(parseDelimited(text)).toEqual(want);
  });

  it('stops at the row limit', () => {
    const text = Array.from({ length: 10 }, (_, i) => `r${i},v`).join('\n');
    expect(parseDelimited(text, 3)).toEqual([['r0', 'v'], ['r1', 'v'], ['r2', 'v']]);
    expect(parseDelimited(text, 10)).toHaveLength(10);
    expect(parseDelimited(text, 0)).toEqual([]);
    expect(parseDelimited('a\nb', 1)).toEqual([['a']]);
    expect(parseDelimited(text)).toHaveLength(10);
  });

  it('takes 1000 rows by default from a longer text', () => {
    const text = 'a,"b ""q""",c\n'.repeat(200_000);
    const rows = parseDelimited(text);
    expect(rows).toHaveLength(1000);
    expect(rows[999]).toEqual(['a', 'b "q"', 'c']);
    expect(parseDelimited(text, 5000)).toHaveLength(5000);
  });
});
