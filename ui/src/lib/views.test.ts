import { describe, expect, it } from 'vitest';
import { editorStatus, hexLines, indentJson, tableMeta, textForView, textMeta, viewLimits } from './views';

describe('viewLimits', () => {
  it('gives the pane the small limits and the viewer the large ones', () => {
    expect(viewLimits(false)).toEqual({ textMax: 196_608, tableMax: 262_144, tableRows: 200, hexPage: 2048 });
    expect(viewLimits(true)).toEqual({ textMax: 8_388_608, tableMax: 8_388_608, tableRows: 5000, hexPage: 65_536 });
  });
});

describe('indentJson', () => {
  const samples = [
    '{"a":1,"b":[1,2,{"c":null}],"d":{},"e":[],"f":"x, y: [z]"}',
    '[ ]',
    '{ "k" : { "n" : [ true , false ] } }',
    '"just a string"',
    '  42 ',
    '[[],[[]],{"":{}}]',
    '{"quote":"a\\"b\\\\","t":-1.5}',
  ];
  it.each(samples)('lays out %j as JSON.stringify does', (text) => {
    expect(indentJson(text)).toBe(JSON.stringify(JSON.parse(text), null, 2));
  });

  it('keeps numbers, escapes and repeated keys as written', () => {
    expect(indentJson('{"n":12345678901234567890,"s":"\\u00e9","n":1}')).toBe(
      '{\n  "n": 12345678901234567890,\n  "s": "\\u00e9",\n  "n": 1\n}',
    );
  });

  it.each(['', '{', '{"a":1,}', "{'a':1}", '[1,2', 'nope'])('gives null for %j', (text) => {
    expect(indentJson(text)).toBeNull();
  });

  it('indents only JSON files in the viewer', () => {
    expect(textForView('{"a":1}', 'json', true)).toBe('{\n  "a": 1\n}');
    expect(textForView('{"a":1}', 'JSON', true)).toBe('{\n  "a": 1\n}');
    expect(textForView('{"a":1}', 'json', false)).toBe('{"a":1}');
    expect(textForView('{"a":1}', 'txt', true)).toBe('{"a":1}');
    expect(textForView('{"a":1, "b', 'json', true)).toBe('{"a":1, "b');
  });
});

describe('meta lines', () => {
  it.each([
    ['UTF-8', false, 10, 10, 'UTF-8'],
    ['UTF-8', true, 196_608, 20_000_000, 'UTF-8 · showing the first 192 KB of 19 MB'],
    ['UTF-16 LE', true, 1000, 5000, 'UTF-16 LE · showing the first 1000 B of 4.9 KB'],
  ])('text %s truncated %j', (enc, truncated, shown, size, want) => {
    expect(textMeta(enc, truncated, shown, size)).toBe(want);
  });

  it('counts table rows', () => {
    expect(tableMeta(0, false, 'en-US')).toBe('0 rows');
    expect(tableMeta(1, false, 'en-US')).toBe('1 row');
    expect(tableMeta(5000, true, 'en-US')).toBe('5,000 rows (first part)');
  });

  it('words the editor status', () => {
    expect(editorStatus('UTF-8', 'clean')).toBe('UTF-8 · Ctrl+S saves');
    expect(editorStatus('UTF-8 (BOM)', 'dirty')).toBe('UTF-8 (BOM) · unsaved changes');
    expect(editorStatus('Windows-1252', 'saved')).toBe('Windows-1252 · saved');
  });
});

describe('hexLines', () => {
  it('shows printable bytes as themselves and the rest as a middle dot', () => {
    expect(hexLines([0x41, 0x00, 0x7f, 0xe9], 0)).toEqual([
      '00000000  41 00 7f e9' + ' '.repeat(36) + '  A···',
    ]);
  });

  it('writes 16 bytes a line at the given offset', () => {
    const bytes = Array.from({ length: 33 }, (_, i) => 0x20 + i);
    const lines = hexLines(bytes, 0x800);
    expect(lines).toHaveLength(3);
    expect(lines[0]).toBe('00000800  20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f   !"#$%&\'()*+,-./');
    expect(lines[1].slice(0, 10)).toBe('00000810  ');
    expect(lines[2]).toBe('00000820  40' + ' '.repeat(45) + '  @');
    for (const line of lines) expect(line.slice(55, 59)).toMatch(/^[0-9a-f ]{2}  $/);
  });

  it('widens offsets beyond 8 digits and gives no line for no bytes', () => {
    expect(hexLines([0xff], 0x1_0000_0000)[0].startsWith('100000000  ff ')).toBe(true);
    expect(hexLines([], 0)).toEqual([]);
    expect(hexLines(new Uint8Array(2048), 0)).toHaveLength(128);
  });
});
