// Batch rename planning: the new names the multi-rename dialog previews and
// sends, built from a pattern with tokens, find and replace, letter case and
// a counter. Pure: no DOM, no state, no backend.

import { countNoun, formatCount } from './format';
import { validateName } from './names';
import { baseName, parentPath } from './paths';

export type CaseMode = 'keep' | 'lower' | 'upper' | 'title';

/**
 * The dialog's options. `start`, `step` and `digits` are the number fields as
 * typed (or numbers); each reads an empty or non-numeric value as its default.
 */
export interface RenameOptions {
  pattern: string;
  find: string;
  replace: string;
  regex: boolean;
  caseMode: CaseMode;
  start: string | number;
  step: string | number;
  digits: string | number;
}

/** Fresh options, as the dialog opens every time. */
export function defaultRenameOptions(): RenameOptions {
  return { pattern: '[N].[E]', find: '', replace: '', regex: false, caseMode: 'keep', start: 1, step: 1, digits: 1 };
}

/** The "Letter case" choices in their order: value and label. */
export const CASE_MODES: readonly { value: CaseMode; label: string }[] = Object.freeze([
  { value: 'keep', label: 'Keep case' },
  { value: 'lower', label: 'lowercase' },
  { value: 'upper', label: 'UPPERCASE' },
  { value: 'title', label: 'Title Case' },
]);

/** The token chips above the preview, in order. "[F]" works but has no chip. */
export const RENAME_CHIPS: readonly { token: string; title: string }[] = Object.freeze([
  { token: '[N]', title: 'Name' },
  { token: '[E]', title: 'Extension' },
  { token: '[C]', title: 'Counter' },
  { token: '[D]', title: 'Date' },
  { token: '[T]', title: 'Time' },
  { token: '[P]', title: 'Folder' },
  { token: '[N1-3]', title: 'Part of name' },
]);

/** How many preview rows the table draws. */
export const PREVIEW_ROW_LIMIT = 400;

export const BAD_PATTERN = 'Bad pattern';
export const DUPLICATE_NAME = 'Duplicate name';

/** What planNames needs of an entry. */
export interface RenameItem {
  name: string;
  path: string;
  is_dir: boolean;
  modified: number;
}

/** One preview row: the item, its new name (trimmed) and the reason it can't be used. */
export interface PlannedName<T extends RenameItem = RenameItem> {
  from: T;
  to: string;
  error: string | null;
}

function numberField(value: string | number): number | null {
  if (typeof value === 'string' && value.trim() === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

/** The counter's start: an empty or non-numeric value counts as 0. */
export function counterStart(value: string | number): number {
  return numberField(value) ?? 0;
}

/** The counter's step: empty, 0 or non-numeric counts as 1. */
export function counterStep(value: string | number): number {
  const n = numberField(value);
  return n === null || n === 0 ? 1 : n;
}

/** The counter's width, 1 to 9: empty, 0 or non-numeric counts as 1. */
export function counterDigits(value: string | number): number {
  const n = numberField(value);
  if (n === null || n === 0) return 1;
  return Math.min(9, Math.max(1, Math.trunc(n)));
}

/** The counter of the item at a position: decimal, zero-padded to `digits` (the sign stays in front). */
export function counterText(start: number, step: number, digits: number, index: number): string {
  const n = start + index * step;
  const text = String(Math.abs(n)).padStart(digits, '0');
  return n < 0 ? '-' + text : text;
}

/**
 * A name's stem and extension: a folder is all stem; a file splits at its last
 * dot, unless that dot is the first character or there is none.
 */
export function splitName(name: string, isDir: boolean): { stem: string; ext: string } {
  const dot = name.lastIndexOf('.');
  if (isDir || dot <= 0) return { stem: name, ext: '' };
  return { stem: name.slice(0, dot), ext: name.slice(dot + 1) };
}

const pad2 = (n: number): string => String(n).padStart(2, '0');

/** "[D]" and "[T]" of a modified time, local; no time means the start of 1970. */
export function dateTokens(modified: number): { date: string; time: string } {
  if (!modified) return { date: '1970-01-01', time: '000000' };
  const d = new Date(modified);
  return {
    date: `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`,
    time: pad2(d.getHours()) + pad2(d.getMinutes()) + pad2(d.getSeconds()),
  };
}

// The name of the folder holding a path; empty when that folder is a root.
function parentName(path: string): string {
  const parent = parentPath(path);
  if (parent === null || parentPath(parent) === null) return '';
  return baseName(parent);
}

// Every token in one pass over the pattern, so that token-like text a name
// brings in ("Take [C].mp3") is never replaced in turn.
const TOKEN = /\[N(\d+)-(\d+)\]|\[([NEFCDTP])\]/g;

interface TokenValues {
  stem: string;
  ext: string;
  name: string;
  counter: string;
  modified: number;
  path: string;
}

/** The pattern with its tokens replaced. */
export function fillPattern(pattern: string, v: TokenValues): string {
  let dates: { date: string; time: string } | null = null;
  const dt = () => (dates ??= dateTokens(v.modified));
  return pattern.replace(TOKEN, (_m, a: string | undefined, b: string | undefined, t: string | undefined) => {
    if (a !== undefined && b !== undefined) {
      // Characters a to b of the stem, counted from 1, both ends included.
      const chars = Array.from(v.stem);
      const from = Math.max(1, Number(a));
      const to = Math.min(chars.length, Number(b));
      return from > to ? '' : chars.slice(from - 1, to).join('');
    }
    switch (t) {
      case 'N':
        return v.stem;
      case 'E':
        return v.ext;
      case 'F':
        return v.name;
      case 'C':
        return v.counter;
      case 'D':
        return dt().date;
      case 'T':
        return dt().time;
      default:
        return parentName(v.path);
    }
  });
}

const TITLE_BREAK = /[\s_\-.(]/u;
const LETTER = /\p{L}/u;

/** Lower case, then upper case for a letter at the start and after white space, "_", "-", "." or "(". */
export function titleCase(text: string): string {
  let out = '';
  let atBreak = true;
  for (const ch of text.toLowerCase()) {
    out += atBreak && LETTER.test(ch) ? ch.toUpperCase() : ch;
    atBreak = TITLE_BREAK.test(ch);
  }
  return out;
}

function applyCase(text: string, mode: CaseMode): string {
  switch (mode) {
    case 'lower':
      return text.toLowerCase();
    case 'upper':
      return text.toUpperCase();
    case 'title':
      return titleCase(text);
    default:
      return text;
  }
}

/**
 * The find-and-replace step as a function, or null when the find is not a
 * valid regular expression. A plain find replaces every occurrence, case
 * sensitively, and takes the replacement literally; a regular expression
 * replaces every match with the engine's replacement syntax ($1, $&).
 */
export function makeReplacer(find: string, replace: string, regex: boolean): ((text: string) => string) | null {
  if (find === '') return (text) => text;
  if (!regex) return (text) => text.split(find).join(replace);
  let re: RegExp;
  try {
    re = new RegExp(find, 'g');
  } catch {
    return null;
  }
  return (text) => text.replace(re, replace);
}

/**
 * The preview rows for items in order. `validate` is the page's name check
 * (its platform wording); a find that is not a valid regular expression marks
 * every row "Bad pattern"; rows whose names are equal ignoring letter case
 * are marked "Duplicate name".
 */
export function planNames<T extends RenameItem>(
  items: readonly T[],
  options: RenameOptions,
  validate: (name: string) => string | null = validateName,
): PlannedName<T>[] {
  const start = counterStart(options.start);
  const step = counterStep(options.step);
  const digits = counterDigits(options.digits);
  const replacer = makeReplacer(options.find, options.replace, options.regex);
  const rows = items.map((item, i): PlannedName<T> => {
    const { stem, ext } = splitName(item.name, item.is_dir);
    let result = fillPattern(options.pattern, {
      stem,
      ext,
      name: item.name,
      counter: counterText(start, step, digits, i),
      modified: item.modified,
      path: item.path,
    });
    if (ext === '' && result.endsWith('.')) result = result.slice(0, -1);
    if (replacer !== null) result = replacer(result);
    result = applyCase(result, options.caseMode);
    return { from: item, to: result.trim(), error: replacer === null ? BAD_PATTERN : validate(result) };
  });
  const seen = new Map<string, number>();
  for (const row of rows) {
    const key = row.to.toLowerCase();
    seen.set(key, (seen.get(key) ?? 0) + 1);
  }
  for (const row of rows) {
    if (row.error === null && (seen.get(row.to.toLowerCase()) ?? 0) > 1) row.error = DUPLICATE_NAME;
  }
  return rows;
}

/** Whether a row gives its item a new name (byte for byte). */
export function isChanged(row: PlannedName): boolean {
  return row.to !== row.from.name;
}

/** "3 names will change", then ", 2 with problems" when some rows have errors. */
export function renameSummary(rows: readonly PlannedName[], locale?: string): string {
  let changing = 0;
  let bad = 0;
  for (const row of rows) {
    if (row.error !== null) bad += 1;
    else if (isChanged(row)) changing += 1;
  }
  const text = countNoun(changing, 'name', undefined, locale) + ' will change';
  return bad > 0 ? `${text}, ${formatCount(bad, locale)} with problems` : text;
}

/** The (path, new name) pairs to send: the rows whose new name differs from the current one. */
export function renamePairs(rows: readonly PlannedName[]): [string, string][] {
  return rows.filter(isChanged).map((row) => [row.from.path, row.to]);
}
