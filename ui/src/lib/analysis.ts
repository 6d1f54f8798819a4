// The pure parts of the search box, the "Compare folders" dialog and the
// "Checksums" dialog. Pure: no DOM, no state, no backend.

import { countNoun } from './format';
import { baseName, type Location } from './paths';

// ---------------------------------------------------------------------------
// Search

/**
 * The search Location for text typed in the search box under `root`: the
 * trimmed text as the name filter, or as the text looked for inside files
 * when "Inside files" is ticked; null when the trimmed text is empty.
 */
export function searchLocation(root: string, text: string, insideFiles: boolean): Location | null {
  const t = text.trim();
  if (t === '') return null;
  return insideFiles
    ? { kind: 'search', root, query: '', content: t }
    : { kind: 'search', root, query: t, content: '' };
}

/** The words a search Location shows: its name filter, or its content text when that is empty. */
export function searchWords(loc: { query: string; content: string }): string {
  return loc.query !== '' ? loc.query : loc.content;
}

/** The path bar's fixed crumb of a search: Search “words”, then " …" while it runs. */
export function searchCrumb(loc: { query: string; content: string }, searching: boolean): string {
  return `Search “${searchWords(loc)}”${searching ? ' …' : ''}`;
}

export const SEARCHING_TEXT = 'Searching…';
export const NOTHING_FOUND_TEXT = 'Nothing found. Try fewer letters, or a wildcard like *.pdf';

// ---------------------------------------------------------------------------
// Compare

export type CompareStatus = 'left_only' | 'right_only' | 'left_newer' | 'right_newer' | 'different' | 'same';

/** The statuses in the summary's order, with their labels and dot colours. */
export const COMPARE_STATUSES: readonly { status: CompareStatus; label: string; color: string }[] = Object.freeze([
  { status: 'left_only', label: 'Only on the left', color: '#60a5fa' },
  { status: 'right_only', label: 'Only on the right', color: '#a78bfa' },
  { status: 'left_newer', label: 'Newer on the left', color: '#2dd4bf' },
  { status: 'right_newer', label: 'Newer on the right', color: '#f2c14e' },
  { status: 'different', label: 'Different', color: '#f87171' },
  { status: 'same', label: 'Same', color: '#3a4a66' },
]);

/** What the page reads of a compare row. */
export interface CompareRowLike {
  rel: string;
  is_dir: boolean;
  status: string;
}

/** The status seen from the other side: left and right swap, the rest stay. */
export function mirrorStatus(status: string): string {
  switch (status) {
    case 'left_only':
      return 'right_only';
    case 'right_only':
      return 'left_only';
    case 'left_newer':
      return 'right_newer';
    case 'right_newer':
      return 'left_newer';
    default:
      return status;
  }
}

export interface StatusCount {
  status: CompareStatus;
  label: string;
  color: string;
  count: number;
}

/** The number of rows of each status, at every depth, in the summary's order. */
export function compareCounts(rows: readonly CompareRowLike[]): StatusCount[] {
  const counts = new Map<string, number>();
  for (const row of rows) counts.set(row.status, (counts.get(row.status) ?? 0) + 1);
  return COMPARE_STATUSES.map((s) => ({ ...s, count: counts.get(s.status) ?? 0 }));
}

/**
 * The key of a list row's name in a compare map: lower-cased in a folder of
 * Windows shape (names there ignore letter case), the exact name otherwise
 * ("Notes.txt" and "notes.txt" are two files on Linux).
 */
export function compareKey(name: string, windowsPaths: boolean): string {
  return windowsPaths ? name.toLowerCase() : name;
}

/**
 * The dots of one pane: each top-level row (a `rel` without "/", and in a
 * folder of Windows shape without "\"; on Linux a backslash is part of a
 * name) by its key → its status. Both panes get the rows' own statuses, so that a dot
 * reads as the summary's legend does ("Only on the right" in either pane).
 */
export function compareMap(rows: readonly CompareRowLike[], windowsPaths: boolean): Map<string, string> {
  const map = new Map<string, string>();
  for (const row of rows) {
    if (row.rel.includes('/') || (windowsPaths && row.rel.includes('\\'))) continue;
    map.set(compareKey(row.rel, windowsPaths), row.status);
  }
  return map;
}

/** A dot's tooltip: the status word with its first underscore as a blank ("left only"). */
export function dotTooltip(status: string): string {
  return status.replace('_', ' ');
}

/** The line above the compare options: left, two blanks, "⟷", two blanks, right. */
export function compareHeading(left: string, right: string): string {
  return `${left}  ⟷  ${right}`;
}

/**
 * The relative paths a sync copies in one direction: every row only on the
 * source side, and every row newer there that is not a folder.
 */
export function syncRels(rows: readonly CompareRowLike[], toRight: boolean): string[] {
  const only = toRight ? 'left_only' : 'right_only';
  const newer = toRight ? 'left_newer' : 'right_newer';
  return rows.filter((r) => r.status === only || (r.status === newer && !r.is_dir)).map((r) => r.rel);
}

/** A sync job request. */
export interface SyncJob {
  kind: 'sync';
  sources: string[];
  dest: string;
  rels: string[];
  label: string;
}

/** "Sync 12 items → Photos": the count and the destination folder's name. */
export function syncLabel(count: number, dest: string, locale?: string): string {
  return `Sync ${countNoun(count, 'item', undefined, locale)} → ${baseName(dest)}`;
}

/**
 * The jobs of a sync choice, left-to-right first; an empty list means
 * "Nothing to sync. The folders already match.".
 */
export function syncJobs(
  rows: readonly CompareRowLike[],
  left: string,
  right: string,
  choice: 'right' | 'left' | 'both',
  locale?: string,
): SyncJob[] {
  const jobs: SyncJob[] = [];
  const add = (from: string, to: string, rels: string[]) => {
    if (rels.length === 0) return;
    jobs.push({ kind: 'sync', sources: [from], dest: to, rels, label: syncLabel(rels.length, to, locale) });
  };
  if (choice !== 'left') add(left, right, syncRels(rows, true));
  if (choice !== 'right') add(right, left, syncRels(rows, false));
  return jobs;
}

export const NOTHING_TO_SYNC = 'Nothing to sync. The folders already match.';

// ---------------------------------------------------------------------------
// Checksums

export type ChecksumKey = 'md5' | 'sha1' | 'sha256' | 'sha512' | 'crc32';

/** The dialog's rows in order: label and the key of the digest. */
export const CHECKSUM_ROWS: readonly { label: string; key: ChecksumKey }[] = Object.freeze([
  { label: 'MD5', key: 'md5' },
  { label: 'SHA-1', key: 'sha1' },
  { label: 'SHA-256', key: 'sha256' },
  { label: 'SHA-512', key: 'sha512' },
  { label: 'CRC32', key: 'crc32' },
]);

export const MATCH_VERDICT = '✓ Match: the file is exactly what was expected.';
export const NO_MATCH_VERDICT = '✗ No match: the file differs or the checksum is for another file.';

/**
 * What a pasted checksum matches: the keys of the digests equal to the text
 * trimmed and lower-cased (or to the digest of a pasted checksum-file line), and the verdict — null for an empty paste (no
 * verdict, nothing marked), else whether any digest matched.
 */
export function matchChecksum(
  pasted: string,
  sums: Readonly<Record<ChecksumKey, string>>,
): { matched: ChecksumKey[]; verdict: 'match' | 'no_match' | null } {
  const text = digestOfLine(pasted).toLowerCase();
  if (text === '') return { matched: [], verdict: null };
  const matched = CHECKSUM_ROWS.map((r) => r.key).filter((k) => sums[k] === text);
  return { matched, verdict: matched.length > 0 ? 'match' : 'no_match' };
}

/** One line of a checksum file: the digest and the name of the file it is for. */
export interface ChecksumLine {
  digest: string;
  name: string;
}

// "HASH  name" (text mode), "HASH *name" (binary mode), and the tagged form
// "SHA256 (name) = HASH". A name that holds a backslash or a line break is
// written with escapes and the line starts with a backslash.
const PLAIN_LINE = /^(\\?)([0-9a-fA-F]{8,128}) [ *](.+)$/;
const TAGGED_LINE = /^(\\?)(?:MD5|SHA1|SHA256|SHA512) \((.+)\) = ([0-9a-fA-F]{8,128})$/;

const unescapeName = (name: string): string => name.replace(/\\(\\|n|r)/g, (_, c: string) => (c === 'n' ? '\n' : c === 'r' ? '\r' : '\\'));

/** A line of a checksum file read, or null when the line is not one. */
export function parseChecksumLine(line: string): ChecksumLine | null {
  const text = line.replace(/\r$/, '');
  const plain = PLAIN_LINE.exec(text);
  if (plain) return { digest: plain[2].toLowerCase(), name: plain[1] ? unescapeName(plain[3]) : plain[3] };
  const tagged = TAGGED_LINE.exec(text);
  if (tagged) return { digest: tagged[3].toLowerCase(), name: tagged[1] ? unescapeName(tagged[2]) : tagged[2] };
  return null;
}

/** The digest in a pasted text: the text itself, or the digest of a pasted checksum-file line. */
export function digestOfLine(pasted: string): string {
  const text = pasted.trim();
  return parseChecksumLine(text)?.digest ?? text;
}

/** The lines of a checksum file that name a file; blank lines, comments and others are left out. */
export function parseChecksumFile(text: string): ChecksumLine[] {
  return text.split('\n').flatMap((line) => {
    const parsed = parseChecksumLine(line);
    return parsed ? [parsed] : [];
  });
}

const DIGEST_LENGTHS: Readonly<Record<number, ChecksumKey>> = { 32: 'md5', 40: 'sha1', 64: 'sha256', 128: 'sha512' };
const CHECKSUM_EXTENSIONS: Readonly<Record<string, ChecksumKey>> = { md5: 'md5', sha1: 'sha1', sha256: 'sha256', sha512: 'sha512' };

/** The digest a checksum file holds, by its extension (.md5, .sha1, .sha256, .sha512); null for other files. */
export function checksumFileKind(name: string): ChecksumKey | null {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? (CHECKSUM_EXTENSIONS[name.slice(dot + 1).toLowerCase()] ?? null) : null;
}

/** The digest a line's length stands for, else the file's own kind. */
export function digestKind(digest: string, fileKind: ChecksumKey): ChecksumKey {
  return DIGEST_LENGTHS[digest.length] ?? fileKind;
}
