// The text, table and hex views' pure parts: read limits, JSON indentation,
// hex dump lines and the meta lines under the views. Pure: no DOM, no state,
// no backend.

import { countNoun, formatSize } from './format';

/** Read limits and page sizes of the views, by place. */
export interface ViewLimits {
  /** `read_text` max of the text view, bytes. */
  textMax: number;
  /** `read_text` max of the table view, bytes. */
  tableMax: number;
  /** Rows the table view parses. */
  tableRows: number;
  /** Bytes per `read_hex` page. */
  hexPage: number;
}

const PANE_LIMITS: ViewLimits = Object.freeze({ textMax: 196_608, tableMax: 262_144, tableRows: 200, hexPage: 2048 });
const VIEWER_LIMITS: ViewLimits = Object.freeze({
  textMax: 8_388_608,
  tableMax: 8_388_608,
  tableRows: 5000,
  hexPage: 65_536,
});

/** The limits of the viewer (`full`) or of the preview pane. */
export function viewLimits(full: boolean): ViewLimits {
  return full ? VIEWER_LIMITS : PANE_LIMITS;
}

/** `read_text` max of the editor, bytes. */
export const EDITOR_MAX = 16_777_216;

const isJsonSpace = (c: string): boolean => c === ' ' || c === '\t' || c === '\n' || c === '\r';
const CLOSER: Readonly<Record<string, string>> = { '{': '}', '[': ']' };

/**
 * JSON text indented with 2 blanks per level, as JSON.stringify(value, null, 2)
 * lays it out; null when the text is not JSON. Numbers, strings and their
 * escapes are kept exactly as written, and so are repeated keys: the view
 * shows what the file holds, not what a parse of it keeps (a parse rounds
 * 12345678901234567890 and drops all but the last of repeated keys).
 */
export function indentJson(text: string): string | null {
  try {
    JSON.parse(text);
  } catch {
    return null;
  }
  const out: string[] = [];
  const n = text.length;
  let depth = 0;
  let i = 0;
  const newline = () => out.push('\n' + '  '.repeat(depth));
  while (i < n) {
    const c = text[i];
    if (isJsonSpace(c)) {
      i++;
    } else if (c === '"') {
      let j = i + 1;
      while (text[j] !== '"') j += text[j] === '\\' ? 2 : 1;
      out.push(text.slice(i, j + 1));
      i = j + 1;
    } else if (c === '{' || c === '[') {
      let k = i + 1;
      while (k < n && isJsonSpace(text[k])) k++;
      if (text[k] === CLOSER[c]) {
        out.push(c + CLOSER[c]);
        i = k + 1;
      } else {
        out.push(c);
        depth++;
        newline();
        i++;
      }
    } else if (c === '}' || c === ']') {
      depth--;
      newline();
      out.push(c);
      i++;
    } else if (c === ',') {
      out.push(',');
      newline();
      i++;
    } else if (c === ':') {
      out.push(': ');
      i++;
    } else {
      let j = i + 1;
      while (j < n && !isJsonSpace(text[j]) && !',:]}'.includes(text[j])) j++;
      out.push(text.slice(i, j));
      i = j;
    }
  }
  return out.join('');
}

/**
 * The text the text view shows: in the viewer a JSON file (ext "json") is
 * indented when it parses; everything else as read.
 */
export function textForView(text: string, ext: string, full: boolean): string {
  if (!full || ext.toLowerCase() !== 'json') return text;
  return indentJson(text) ?? text;
}

/**
 * The meta line under the text view: the encoding label and, when the read
 * stopped early, " · showing the first {shown} of {size}".
 */
export function textMeta(encoding: string, truncated: boolean, shownLength: number, fileSize: number): string {
  if (!truncated) return encoding;
  return `${encoding} · showing the first ${formatSize(shownLength)} of ${formatSize(fileSize)}`;
}

/** The meta line under the table view: "12 rows", and " (first part)" when truncated. */
export function tableMeta(rowCount: number, truncated: boolean, locale?: string): string {
  return countNoun(rowCount, 'row', undefined, locale) + (truncated ? ' (first part)' : '');
}

/** The editor's status: the label, " · ", then "Ctrl+S saves", "unsaved changes" or "saved". */
export function editorStatus(encoding: string, state: 'clean' | 'dirty' | 'saved'): string {
  const word = state === 'clean' ? 'Ctrl+S saves' : state === 'dirty' ? 'unsaved changes' : 'saved';
  return `${encoding} · ${word}`;
}

const HEX = Array.from({ length: 256 }, (_, b) => b.toString(16).padStart(2, '0'));
const SHOWN = Array.from({ length: 256 }, (_, b) => (b >= 32 && b <= 126 ? String.fromCharCode(b) : '·'));

/**
 * Hex dump lines of bytes read at `offset`, one per 16 bytes: the line's
 * offset as at least 8 lower-case hex digits, two blanks, the bytes as hex
 * padded to 47 characters, two blanks, and one character per byte (its own
 * for 32 to 126, otherwise "·").
 */
export function hexLines(bytes: ArrayLike<number>, offset: number): string[] {
  const lines: string[] = [];
  for (let start = 0; start < bytes.length; start += 16) {
    const end = Math.min(bytes.length, start + 16);
    const hex: string[] = [];
    let chars = '';
    for (let i = start; i < end; i++) {
      const b = bytes[i] & 0xff;
      hex.push(HEX[b]);
      chars += SHOWN[b];
    }
    const at = (offset + start).toString(16).padStart(8, '0');
    lines.push(`${at}  ${hex.join(' ').padEnd(47, ' ')}  ${chars}`);
  }
  return lines;
}
