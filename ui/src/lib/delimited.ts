// Delimited text (comma, semicolon or tab separated) as rows of cells, for
// the table view. Pure: no DOM, no state, no backend.

/** How far into the text the delimiter is guessed. */
export const DELIMITER_SAMPLE = 2000;

/**
 * The delimiter of a text, judged from its first 2000 characters: tab when
 * they hold more tabs than commas, else ";" when more semicolons than commas,
 * else ",".
 */
export function guessDelimiter(text: string): string {
  let tabs = 0;
  let commas = 0;
  let semis = 0;
  const end = Math.min(text.length, DELIMITER_SAMPLE);
  for (let i = 0; i < end; i++) {
    const c = text.charCodeAt(i);
    if (c === 9) tabs++;
    else if (c === 44) commas++;
    else if (c === 59) semis++;
  }
  if (tabs > commas) return '\t';
  if (semis > commas) return ';';
  return ',';
}

const QUOTE = 34;
const LF = 10;
const CR = 13;

/**
 * The rows of a delimited text, at most `limit` of them; the walk stops at
 * the limit without reading the rest. A field in double quotes may hold the
 * delimiter and line breaks, and "" inside it stands for one quote; a quote
 * inside a field that did not start with one is an ordinary character, and
 * text after a closing quote joins the same field. A line break is a line
 * feed, a carriage return, or both in that order. An empty line is a row with
 * one empty cell; a line break at the very end adds no row.
 */
export function parseDelimited(text: string, limit = 1000): string[][] {
  const rows: string[][] = [];
  if (!(limit > 0)) return rows;
  const delim = guessDelimiter(text).charCodeAt(0);
  const n = text.length;
  let row: string[] = [];
  let field = '';
  let inQuotes = false;
  let i = 0;
  while (i < n && rows.length < limit) {
    const c = text.charCodeAt(i);
    if (inQuotes) {
      if (c === QUOTE) {
        if (i + 1 < n && text.charCodeAt(i + 1) === QUOTE) {
          field += '"';
          i += 2;
        } else {
          inQuotes = false;
          i += 1;
        }
      } else {
        // Copy the run up to the next quote in one piece.
        let j = text.indexOf('"', i);
        if (j < 0) j = n;
        field += text.slice(i, j);
        i = j;
      }
      continue;
    }
    if (c === QUOTE) {
      if (field === '') inQuotes = true;
      else field += '"';
      i += 1;
    } else if (c === delim) {
      row.push(field);
      field = '';
      i += 1;
    } else if (c === LF || c === CR) {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      i += c === CR && i + 1 < n && text.charCodeAt(i + 1) === LF ? 2 : 1;
    } else {
      // Copy the run of ordinary characters in one piece.
      let j = i + 1;
      while (j < n) {
        const d = text.charCodeAt(j);
        if (d === QUOTE || d === delim || d === LF || d === CR) break;
        j++;
      }
      field += text.slice(i, j);
      i = j;
    }
  }
  if ((field !== '' || row.length > 0) && rows.length < limit) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}
