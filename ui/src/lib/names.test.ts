import { describe, expect, it } from 'vitest';
import { validateName } from './names';

const FORBIDDEN = 'Can\'t use \\ / : * ? " < > |';
const DOT = "Can't end with a dot or space";
const RESERVED = 'Reserved by Windows';

const cases: [string, string | null][] = [
  ['', 'Empty name'],
  ['   ', 'Empty name'],
  ['\t', 'Empty name'],
  ['report.txt', null],
  [' leading space', null],
  ['a/b', FORBIDDEN],
  ['a\\b', FORBIDDEN],
  ['c:', FORBIDDEN],
  ['what?', FORBIDDEN],
  ['star*', FORBIDDEN],
  ['"quoted"', FORBIDDEN],
  ['<a>', FORBIDDEN],
  ['pipe|', FORBIDDEN],
  ['tab\there', FORBIDDEN],
  ['nul\u0000', FORBIDDEN],
  ['unit\u001f', FORBIDDEN],
  ['ends.', DOT],
  ['ends ', DOT],
  ['a.. ', DOT],
  ['CON.txt', RESERVED],
  ['con', RESERVED],
  ['Aux', RESERVED],
  ['prn.tar.gz', RESERVED],
  ['com1', RESERVED],
  ['lpt9.log', RESERVED],
  [' nul', RESERVED],
  ['con2', null],
  ['com10', null],
  ['console', null],
  ['lpt', null],
  ['über.txt', null],
  ['.hidden', null],
];

describe('validateName', () => {
  it.each(cases)('%j → %j', (text, want) => {
    expect(validateName(text)).toBe(want);
  });
});
