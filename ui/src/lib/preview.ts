// The preview's pure parts: how a file is shown (its preview kind, from its
// name and, when the name doesn't settle it, the content sniffer's word),
// the notes and substitute types of the renderers, the archive view's
// summary and listing, the multi-selection summary, an entry's detail rows
// and the viewer's stepping. Pure: no DOM, no state, no backend; the sniffer
// is handed in by the caller.

import type { ArchiveMember, Entry } from '../backend/types';
import { describeType, typeOf, typesForExt, type CantShowType, type FileType, type PreviewKind } from './filetypes';
import { countNoun, formatCount, formatDate, formatSize } from './format';
import { makeCollator } from './sort';

/** How a file is shown: its kind, its type if any, and the sniffer's word when it was asked. */
export interface PreviewChoice {
  kind: PreviewKind;
  type?: FileType;
  sniffed?: string;
}

/** What the choice needs of an entry. */
export type PreviewEntry = Pick<Entry, 'name' | 'path' | 'ext'>;

/** The delay between the last focus change and the pane's render, ms. */
export const PREVIEW_DELAY_MS = 140;
/** Characters of office text the preview pane shows (the viewer shows all). */
export const PANE_OFFICE_CHARS = 20_000;
/** Archive members the archive view lists. */
export const ARCHIVE_LIST_LIMIT = 300;
/** The font view's sample line and its sizes in px. */
export const FONT_SAMPLE = 'The quick brown fox jumps over the lazy dog 0123456789';
export const FONT_SAMPLE_SIZES: readonly number[] = Object.freeze([14, 22, 36, 56]);

/** The choice the name alone settles, or null when the sniffer must be asked. */
export function nameChoice(entry: PreviewEntry): PreviewChoice | null {
  const type = typeOf(entry.name);
  if (type !== undefined && type.kind !== 'none' && type.kind !== 'text') return { kind: type.kind, type };
  return null;
}

/** The choice once the sniffer has answered `word` (the empty word after a failure). */
export function sniffedChoice(entry: PreviewEntry, word: string): PreviewChoice {
  const type = typeOf(entry.name);
  const withType = (kind: PreviewKind, t: FileType | undefined): PreviewChoice =>
    t === undefined ? { kind, sniffed: word } : { kind, type: t, sniffed: word };
  if (word === 'text') return withType('text', type);
  const byWord = word === '' ? undefined : typesForExt(word)[0];
  if (byWord !== undefined && byWord.kind !== 'none') return withType(byWord.kind, byWord);
  // The name's type first, then the other types of the entry's extension.
  const candidates = type === undefined ? [] : [type, ...typesForExt(entry.ext).filter((t) => t !== type)];
  return withType('none', candidates.find((t) => t.kind === 'none') ?? byWord);
}

/**
 * How to show a file: by its name when that settles it, otherwise by asking
 * `sniff` for the file's path (a failure counts as the empty word).
 */
export async function resolvePreviewKind(
  entry: PreviewEntry,
  sniff: (path: string) => Promise<string>,
): Promise<PreviewChoice> {
  const byName = nameChoice(entry);
  if (byName !== null) return byName;
  let word = '';
  try {
    word = await sniff(entry.path);
  } catch {
    word = '';
  }
  return sniffedChoice(entry, typeof word === 'string' ? word : '');
}

function note(type: CantShowType | undefined, lead: string): string | null {
  if (!type?.needs) return null;
  return `${type.why ? type.why + ' ' : ''}${lead}${type.needs}.`;
}

/** The note above a text view of a type that has `needs`; null without. */
export function textViewNote(type: CantShowType | undefined): string | null {
  return note(type, 'To see it properly: ');
}

/** The note above the office view's text of a type that has `needs`; null without. */
export function officeViewNote(type: CantShowType | undefined): string | null {
  return note(type, 'Open it with: ');
}

/** What the can't-show panel says when a picture, video or sound fails to load. */
export const MEDIA_FAILED_WHY = "This file uses a format or codec the built-in player can't decode.";

/**
 * The substitute type of the can't-show panel that replaces a picture, video
 * or sound the engine couldn't load. `description` is the file's type
 * description; `posix` picks the platform's word for a picture viewer.
 */
export function mediaFallbackType(
  kind: 'image' | 'video' | 'audio',
  type: FileType | undefined,
  description: string,
  posix: boolean,
): CantShowType & { id: string } {
  const imageViewer = posix ? 'an image viewer such as Eye of GNOME or gThumb' : 'Windows Photos';
  return {
    id: type?.id ?? 'x',
    name: type?.name ?? description,
    why: MEDIA_FAILED_WHY,
    needs: kind === 'image' ? type?.needs || imageViewer : 'VLC media player',
  };
}

/** The substitute type of the can't-show panel when an archive can't be listed. */
export function archiveFailureType(description: string, error: string): CantShowType {
  return { name: description, needs: '7-Zip', why: error };
}

/** What the archive view needs of a member. */
export type ArchiveMemberLike = Pick<ArchiveMember, 'path' | 'is_dir' | 'size'>;

/** "12 files, 3.4 MB unpacked": the files (not folders) of the whole listing and their size. */
export function archiveSummary(members: readonly ArchiveMemberLike[], locale?: string): string {
  let files = 0;
  let bytes = 0;
  for (const m of members) {
    if (m.is_dir) continue;
    files += 1;
    bytes += m.size;
  }
  return `${countNoun(files, 'file', undefined, locale)}, ${formatSize(bytes)} unpacked`;
}

/** The members the archive view lists: the listing's first 300, then sorted by path. */
export function archiveListing<T extends ArchiveMemberLike>(members: readonly T[], locale?: string): T[] {
  const collator = makeCollator(locale);
  return members.slice(0, ARCHIVE_LIST_LIMIT).sort((a, b) => collator.compare(a.path, b.path));
}

/** What the summaries and details need of an entry: all but where it is. */
export type DetailEntry = Omit<Entry, 'path' | 'ext' | 'broken_link' | 'line'>;

/**
 * The preview pane's block for several selected rows: "3 items selected",
 * and "2.0 KB in files", with " + 1 folder" when folders are among them.
 */
export function selectionSummary(
  entries: readonly Pick<DetailEntry, 'is_dir' | 'size'>[],
  locale?: string,
): { heading: string; line: string } {
  let bytes = 0;
  let folders = 0;
  for (const e of entries) {
    if (e.is_dir) folders += 1;
    else bytes += e.size;
  }
  const heading = countNoun(entries.length, 'item', undefined, locale) + ' selected';
  let line = formatSize(bytes) + ' in files';
  if (folders > 0) line += ' + ' + countNoun(folders, 'folder', undefined, locale);
  return { heading, line };
}

/** One row of a definition list: label and value. */
export type DetailRow = [label: string, value: string];

/**
 * The rows of an entry's facts (preview pane and Properties): "Type", "Size"
 * for files ("2.0 KB (2,048 bytes)"), "Modified", "Created", the extra rows,
 * then "Attributes" when any apply. A time the file system doesn't give (0)
 * has no row.
 */
export function entryDetailRows(
  entry: DetailEntry,
  extra: readonly DetailRow[] = [],
  locale?: string,
  timeZone?: string,
): DetailRow[] {
  const rows: DetailRow[] = [['Type', describeType(entry.name, entry.is_dir)]];
  if (!entry.is_dir) {
    rows.push(['Size', `${formatSize(entry.size)} (${formatCount(entry.size, locale)} bytes)`]);
  }
  if (entry.modified) rows.push(['Modified', formatDate(entry.modified, locale, timeZone)]);
  if (entry.created) rows.push(['Created', formatDate(entry.created, locale, timeZone)]);
  rows.push(...extra);
  const attrs: string[] = [];
  if (entry.hidden) attrs.push('Hidden');
  if (entry.system) attrs.push('System');
  if (entry.readonly) attrs.push('Read-only');
  if (entry.is_link) attrs.push('Link');
  if (attrs.length > 0) rows.push(['Attributes', attrs.join(', ')]);
  return rows;
}

/**
 * The files the viewer steps through: `list` without folders and without
 * entries `inArchive` names; `entry` first when it is not among them. The
 * index is the entry's place.
 */
export function viewerFiles<T extends { path: string; is_dir: boolean }>(
  entry: T,
  list: readonly T[],
  inArchive: (e: T) => boolean = () => false,
): { files: T[]; index: number } {
  const files = list.filter((e) => !e.is_dir && !inArchive(e));
  let index = files.findIndex((e) => e === entry || e.path === entry.path);
  if (index < 0) {
    files.unshift(entry);
    index = 0;
  }
  return { files, index };
}

/** The viewer's next index: one step, wrapping at both ends; unchanged with one file. */
export function stepIndex(index: number, delta: 1 | -1, count: number): number {
  if (count <= 1) return index;
  return (((index + delta) % count) + count) % count;
}

/**
 * The dimmed part of the viewer's title: two blanks, the type description,
 * " · " size, " · " modified date, and with several files " · 3 of 12".
 */
export function viewerSubtitle(
  entry: Pick<DetailEntry, 'name' | 'is_dir' | 'size' | 'modified'>,
  index: number,
  count: number,
  locale?: string,
  timeZone?: string,
): string {
  const description = describeType(entry.name, entry.is_dir);
  let text = `  ${description} · ${formatSize(entry.size)} · ${formatDate(entry.modified, locale, timeZone)}`;
  if (count > 1) text += ` · ${index + 1} of ${count}`;
  return text;
}
