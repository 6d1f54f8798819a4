// The sort rule of the file list. Names compare in the user's locale,
// ignoring case and accents, with runs of digits read as numbers. Pure.
//
// Comparing 100,000 names through Intl.Collator costs seconds, so names made
// only of printable ASCII compare through a precomputed key instead: each
// character becomes its primary weight as the collator itself ranks it, each
// run of digits one number token. The key's plain text order equals the
// collator's order for such names; the table is checked at load and the fast
// path is used only in locales without tailoring of ASCII letters.

import type { ListingOrder } from '../backend/types';
import { pageLocale } from './locale';

export type SortKey = 'name' | 'modified' | 'type' | 'size';

export interface SortableRow {
  name: string;
  path: string;
  is_dir: boolean;
  size: number;
  modified: number;
  ext: string;
}

export function makeCollator(locale?: string): Intl.Collator {
  return new Intl.Collator(locale ?? pageLocale(), { numeric: true, sensitivity: 'base' });
}

const FIRST = 0x20;
const LAST = 0x7e;

/** Turns ASCII names into keys ordered as the collator orders them; null when it can't. */
export class NameKeys {
  // Key character of each printable ASCII code; 0 outside that range.
  private readonly weight = new Uint16Array(128);
  private readonly digitMark: number;
  private buf = new Uint16Array(256);
  readonly usable: boolean;

  constructor(readonly collator: Intl.Collator) {
    const chars: string[] = [];
    for (let c = FIRST; c <= LAST; c++) chars.push(String.fromCharCode(c));
    chars.sort(collator.compare);
    let rank = 1;
    for (let i = 0; i < chars.length; i++) {
      if (i > 0 && collator.compare(chars[i - 1], chars[i]) !== 0) rank += 1;
      this.weight[chars[i].charCodeAt(0)] = FIRST + rank;
    }
    const zero = this.weight[0x30];
    const nine = this.weight[0x39];
    this.digitMark = zero;
    // Digits must form one block of the order, and the language must not
    // tailor ASCII letters (contractions such as Danish "aa").
    let block = true;
    for (let code = FIRST; code <= LAST; code++) {
      const w = this.weight[code];
      const digit = code >= 0x30 && code <= 0x39;
      if (!digit && w >= zero && w <= nine) block = false;
    }
    const lang = collator.resolvedOptions().locale.split('-')[0];
    this.usable = block && (lang === 'en' || lang === 'und' || lang === 'root');
  }

  /** The key table as a listing's backend takes it (see ListingOrder); null when names have no keys. */
  table(): { weights: number[]; digit: number } | null {
    if (!this.usable) return null;
    return { weights: Array.from(this.weight.subarray(FIRST, LAST + 1)), digit: this.digitMark };
  }

  key(name: string): string | null {
    // A key is at most three characters per character of the name.
    if (this.buf.length < 3 * name.length) this.buf = new Uint16Array(6 * name.length);
    const end = this.append(name, this.buf, 0);
    return end < 0 ? null : String.fromCharCode.apply(null, this.buf.subarray(0, end) as unknown as number[]);
  }

  /**
   * Writes the key characters of `name` into `out` from `at`; answers where
   * they end, or -1 when it has none (`out` then partly written).
   */
  append(name: string, out: Uint16Array, at: number): number {
    if (!this.usable) return -1;
    const weight = this.weight;
    const n = name.length;
    let o = at;
    for (let i = 0; i < n; i++) {
      const c = name.charCodeAt(i);
      if (c < FIRST || c > LAST) return -1;
      if (c >= 0x30 && c <= 0x39) {
        let j = i;
        while (j < n && name.charCodeAt(j) >= 0x30 && name.charCodeAt(j) <= 0x39) j++;
        let start = i;
        while (start < j - 1 && name.charCodeAt(start) === 0x30) start++;
        // Leading zeros do not count; a longer number is the larger one.
        out[o++] = this.digitMark;
        out[o++] = FIRST + (j - start);
        for (let k = start; k < j; k++) out[o++] = name.charCodeAt(k);
        i = j - 1;
      } else {
        out[o++] = weight[c];
      }
    }
    return o;
  }
}

let shared: NameKeys | null = null;
function sharedKeys(): NameKeys {
  shared ??= new NameKeys(makeCollator());
  return shared;
}

/** Compares two names by the name collation (user's locale unless given keys). */
export function compareNames(a: string, b: string, keys: NameKeys = sharedKeys()): number {
  const ka = keys.key(a);
  const kb = keys.key(b);
  if (ka !== null && kb !== null) return ka < kb ? -1 : ka > kb ? 1 : 0;
  return keys.collator.compare(a, b);
}

/**
 * A new list in the list's order: folders before files in either direction;
 * then by the key (a folder's size is its calculated size, −2 while
 * calculating, −1 when unknown); ties by name; all of it reversed when
 * descending except the folders-first rule. Equal rows keep their order.
 */
export function sortEntries<R extends SortableRow>(
  rows: readonly R[],
  key: SortKey,
  desc: boolean,
  sizes: ReadonlyMap<string, number>,
  keys: NameKeys = sharedKeys(),
): R[] {
  const fast = sortByKeyText(rows, key, desc, sizes, keys);
  if (fast !== null) return fast;
  const n = rows.length;
  const nameKey: (string | null)[] = new Array(n);
  const extKey: (string | null)[] = key === 'type' ? new Array(n) : [];
  const num: number[] = new Array(n);
  for (let i = 0; i < n; i++) {
    const r = rows[i];
    nameKey[i] = keys.key(r.name);
    if (key === 'type') extKey[i] = keys.key(r.ext);
    if (key === 'size') num[i] = r.is_dir ? (sizes.get(r.path) ?? -1) : r.size;
    else if (key === 'modified') num[i] = r.modified;
  }
  const text = (ka: string | null, kb: string | null, a: string, b: string): number =>
    ka !== null && kb !== null ? (ka < kb ? -1 : ka > kb ? 1 : 0) : keys.collator.compare(a, b);
  const sign = desc ? -1 : 1;
  const order: number[] = new Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  order.sort((i, j) => {
    const a = rows[i];
    const b = rows[j];
    if (a.is_dir !== b.is_dir) return a.is_dir ? -1 : 1;
    let c = 0;
    if (key === 'size' || key === 'modified') c = num[i] - num[j];
    else if (key === 'type') c = text(extKey[i], extKey[j], a.ext, b.ext);
    if (c === 0) c = text(nameKey[i], nameKey[j], a.name, b.name);
    return sign * Math.sign(c);
  });
  const out: R[] = new Array(n);
  for (let i = 0; i < n; i++) out[i] = rows[order[i]];
  return out;
}

/**
 * The order sortEntries gives, as a comparison of two rows: negative when
 * `a` comes first. For placing a few rows into a list already sorted,
 * without sorting it again. The name keys it makes are kept for the
 * comparer's life (a search by halving meets the same middle rows again).
 */
export function rowComparer<R extends SortableRow>(
  key: SortKey,
  desc: boolean,
  sizes: ReadonlyMap<string, number>,
  keys: NameKeys = sharedKeys(),
): (a: R, b: R) => number {
  const made = new Map<string, string | null>();
  const keyOf = (text: string): string | null => {
    let k = made.get(text);
    if (k === undefined) {
      k = keys.key(text);
      made.set(text, k);
    }
    return k;
  };
  const text = (a: string, b: string): number => {
    const ka = keyOf(a);
    const kb = keyOf(b);
    if (ka !== null && kb !== null) return ka < kb ? -1 : ka > kb ? 1 : 0;
    return keys.collator.compare(a, b);
  };
  const num = (r: R): number => (r.is_dir ? (sizes.get(r.path) ?? -1) : r.size);
  return (a, b) => {
    if (a.is_dir !== b.is_dir) return a.is_dir ? -1 : 1;
    let c = 0;
    if (key === 'size') c = num(a) - num(b);
    else if (key === 'modified') c = a.modified - b.modified;
    else if (key === 'type') c = text(a.ext, b.ext);
    if (c === 0) c = text(a.name, b.name);
    return (desc ? -1 : 1) * Math.sign(c);
  };
}

// Order-preserving text of a number: its double's bits, made to compare as
// unsigned, in eight 8-bit characters.
const numBits = new DataView(new ArrayBuffer(8));
function putNumber(x: number, out: Uint16Array, at: number): number {
  numBits.setFloat64(0, x + 0); // -0 as 0
  const negative = numBits.getUint8(0) >= 0x80;
  for (let k = 0; k < 8; k++) {
    let c = numBits.getUint8(k);
    if (negative) c = ~c & 0xff;
    else if (k === 0) c ^= 0x80;
    out[at + k] = c;
  }
  return at + 8;
}

/**
 * sortEntries for lists whose names (and, by type, extensions) all have
 * keys: each row becomes one text that orders as the rules order it (the
 * folder mark, the number or extension key, the name key, each key ended by
 * a mark below its characters; all but the folder mark inverted when
 * descending; the row's index last, so that equal rows keep their order),
 * and the texts are sorted by the engine's own comparison, without calling
 * back into script for each pair. The texts stay in 8-bit characters, which
 * engines store and compare fastest. Null when some row has no such text.
 */
function sortByKeyText<R extends SortableRow>(
  rows: readonly R[],
  key: SortKey,
  desc: boolean,
  sizes: ReadonlyMap<string, number>,
  keys: NameKeys,
): R[] | null {
  if (rows.length < 2) return null;
  const texts = keyTexts(rows, key, desc, sizes, keys, 0);
  if (texts === null) return null;
  texts.sort();
  return rowsOfTexts(texts, rows);
}

/** The key texts of `rows`, whose first is row `offset` of the whole list; null when some row has none. */
function keyTexts<R extends SortableRow>(
  rows: readonly R[],
  key: SortKey,
  desc: boolean,
  sizes: ReadonlyMap<string, number>,
  keys: NameKeys,
  offset: number,
): string[] | null {
  const n = rows.length;
  if (!keys.usable || offset + n > 0xfeffffff) return null;
  const texts: string[] = new Array(n);
  let buf = new Uint16Array(256);
  for (let i = 0; i < n; i++) {
    const r = rows[i];
    // A key is at most three characters per character of its text.
    const room = 20 + 3 * (r.name.length + (key === 'type' ? r.ext.length : 0));
    if (buf.length < room) buf = new Uint16Array(room);
    buf[0] = r.is_dir ? 1 : 2;
    let end = 1;
    if (key === 'size') end = putNumber(r.is_dir ? (sizes.get(r.path) ?? -1) : r.size, buf, end);
    else if (key === 'modified') end = putNumber(r.modified, buf, end);
    else if (key === 'type') {
      end = keys.append(r.ext, buf, end);
      if (end < 0) return null;
      buf[end++] = 0;
    }
    end = keys.append(r.name, buf, end);
    if (end < 0) return null;
    buf[end++] = 0;
    for (let k = 1; k < end; k++) {
      const c = buf[k];
      if (c > 0xff) return null; // a run of over 200 digits
      if (desc) buf[k] = 0xff - c;
    }
    // The index in the whole list in base 255, from 1: four characters.
    const g = offset + i;
    buf[end++] = 1 + ((g / 16581375) | 0);
    buf[end++] = 1 + (((g / 65025) | 0) % 255);
    buf[end++] = 1 + (((g / 255) | 0) % 255);
    buf[end++] = 1 + (g % 255);
    texts[i] = String.fromCharCode.apply(null, buf.subarray(0, end) as unknown as number[]);
  }
  return texts;
}

/** The rows in the order of their sorted key texts. */
function rowsOfTexts<R>(texts: readonly string[], rows: readonly R[]): R[] {
  const n = texts.length;
  const out: R[] = new Array(n);
  for (let k = 0; k < n; k++) {
    const t = texts[k];
    const len = t.length;
    const index =
      (t.charCodeAt(len - 4) - 1) * 16581375 + (t.charCodeAt(len - 3) - 1) * 65025 + (t.charCodeAt(len - 2) - 1) * 255 + (t.charCodeAt(len - 1) - 1);
    out[k] = rows[index];
  }
  return out;
}

/** Two sorted lists of distinct texts as one. */
function mergeTexts(a: readonly string[], b: readonly string[]): string[] {
  const out: string[] = new Array(a.length + b.length);
  let i = 0;
  let j = 0;
  let o = 0;
  while (i < a.length && j < b.length) out[o++] = a[i] < b[j] ? a[i++] : b[j++];
  while (i < a.length) out[o++] = a[i++];
  while (j < b.length) out[o++] = b[j++];
  return out;
}

/**
 * Sorts a list that arrives in parts as each part arrives (while the next
 * is still on its way), so that only a merge is left when the last one
 * comes: sorted() then answers exactly what sortEntries would for the whole
 * list. Only for lists whose rows all have key texts, and not by size (a
 * folder's size may change while the list arrives); sorted() answers null
 * otherwise, and the caller sorts the whole list.
 */
export class RunSorter<R extends SortableRow> {
  // The parts so far as sorted runs, merged as they arrive whenever the
  // newest run has grown to about half the one before it (so each text is
  // merged about log(parts) times in all, most of it while the next part
  // is on its way); the few runs left are merged at the end.
  private readonly runs: string[][] = [];
  private readonly rows: R[] = [];
  private failed: boolean;

  constructor(
    readonly key: SortKey,
    readonly desc: boolean,
    private readonly keys: NameKeys = sharedKeys(),
  ) {
    this.failed = key === 'size';
  }

  add(part: readonly R[]): void {
    if (this.failed) return;
    const texts = keyTexts(part, this.key, this.desc, new Map(), this.keys, this.rows.length);
    if (texts === null) {
      this.failed = true;
      return;
    }
    texts.sort();
    const runs = this.runs;
    runs.push(texts);
    while (runs.length >= 2 && runs[runs.length - 2].length <= 2 * runs[runs.length - 1].length) {
      const last = runs.pop()!;
      runs.push(mergeTexts(runs.pop()!, last));
    }
    for (let i = 0; i < part.length; i++) this.rows.push(part[i]);
  }

  /** `all` in the list's order, when it is exactly the rows added, in their order; else null. */
  sorted(all: readonly R[]): R[] | null {
    if (this.failed || all.length !== this.rows.length) return null;
    for (let i = 0; i < all.length; i++) if (all[i] !== this.rows[i]) return null;
    let runs = this.runs;
    while (runs.length > 1) {
      const next: string[][] = [];
      for (let k = 0; k < runs.length; k += 2) next.push(k + 1 < runs.length ? mergeTexts(runs[k], runs[k + 1]) : runs[k]);
      runs = next;
    }
    return rowsOfTexts(runs[0] ?? [], this.rows);
  }
}

/**
 * The order to ask a listing's backend for, so that it comes sorted as
 * sortEntries would sort it; null when the backend can't (by size: folder
 * sizes are the page's; or names without keys in this locale).
 */
export function listingOrder(key: SortKey, desc: boolean, keys: NameKeys = sharedKeys()): ListingOrder | null {
  const table = keys.table();
  if (key === 'size' || table === null) return null;
  return { by: key, desc, ...table };
}

/** `rows` in `order` (indices into them), or null unless it names each row exactly once. */
export function inOrder<R>(rows: readonly R[], order: readonly number[]): R[] | null {
  const n = rows.length;
  if (order.length !== n) return null;
  const seen = new Uint8Array(n);
  const out: R[] = new Array(n);
  for (let k = 0; k < n; k++) {
    const i = order[k];
    if (!Number.isInteger(i) || i < 0 || i >= n || seen[i] === 1) return null;
    seen[i] = 1;
    out[k] = rows[i];
  }
  return out;
}

/**
 * The key and direction after choosing a column: the same key flips the
 * direction; a new one starts descending for size and date, ascending else.
 */
export function chooseSort(current: SortKey, desc: boolean, chosen: SortKey): { sort: SortKey; desc: boolean } {
  if (chosen === current) return { sort: current, desc: !desc };
  return { sort: chosen, desc: chosen === 'size' || chosen === 'modified' };
}
