// The file-type registry: what a file is, judged from its name alone.
//
// Every place that must know what a file is asks here: the list (Type column,
// icon and colour, thumbnails), the properties and preview panes, the viewer
// (which renderer, and what to say when there is none) and the archive logic.
// The backend's content sniffer answers with an extension-like word, which is
// looked up exactly like an extension.
//
// Pure: no DOM, no state, no backend. Every function is synchronous, has no
// side effects and never throws; a name that matches nothing has no type.
// These run for every drawn row, so they allocate little beyond the short
// strings they return.

import { CATALOGUE, EVERYDAY, FILE_TYPES } from './filetypes_table';

export { CATALOGUE, EVERYDAY, FILE_TYPES };

/** Which renderer the preview uses; `none` means the page has none. */
export type PreviewKind =
  | 'pdf'
  | 'image'
  | 'video'
  | 'audio'
  | 'html'
  | 'csv'
  | 'office'
  | 'archive'
  | 'font'
  | 'text'
  | 'none';

/** Preview kinds by priority: when rows share an extension, the earlier kind wins. */
export const KIND_ORDER: readonly PreviewKind[] = Object.freeze([
  'pdf',
  'image',
  'video',
  'audio',
  'html',
  'csv',
  'office',
  'archive',
  'font',
  'text',
  'none',
] as const);

/** One row of the table. */
export interface FileType {
  /** Lower-case, unique key of the row. */
  readonly id: string;
  /** Display name. */
  readonly name: string;
  /** Lower-case extensions without the dot. */
  readonly ext: readonly string[];
  readonly kind: PreviewKind;
  /** EVERYDAY for the curated rows, CATALOGUE for the rest. */
  readonly source: string;
  /** The programs that can open such a file, worded to follow "Open it with: ". */
  readonly needs?: string;
  /** One short sentence: why the preview can't show it, or what it shows instead. */
  readonly why?: string;
}

export type IconClass =
  | 'folder'
  | 'file'
  | 'text'
  | 'image'
  | 'audio'
  | 'video'
  | 'pdf'
  | 'doc'
  | 'table'
  | 'web'
  | 'archive'
  | 'font'
  | 'app';

// ---------------------------------------------------------------------------
// Extension index

const KIND_RANK: ReadonlyMap<PreviewKind, number> = new Map(
  KIND_ORDER.map((kind, i) => [kind, i] as const),
);

function kindRank(kind: PreviewKind): number {
  return KIND_RANK.get(kind) ?? KIND_ORDER.length;
}

/**
 * Order of the rows that carry one extension: by kind priority, then an
 * everyday row before a catalogue row. Rows equal under both keys keep the
 * table order, because the index sorts stably lists built in table order.
 */
export function indexOrder(a: FileType, b: FileType): number {
  const byKind = kindRank(a.kind) - kindRank(b.kind);
  if (byKind !== 0) return byKind;
  return Number(b.source === EVERYDAY) - Number(a.source === EVERYDAY);
}

/**
 * Maps each extension to the rows carrying it, sorted by indexOrder with table
 * order as the last key. The first row of a list is the extension's primary
 * type. The lists are frozen: callers share them.
 */
export function buildExtIndex(rows: readonly FileType[]): Map<string, readonly FileType[]> {
  const lists = new Map<string, FileType[]>();
  for (const row of rows) {
    for (const ext of row.ext) {
      const list = lists.get(ext);
      if (list === undefined) lists.set(ext, [row]);
      else if (!list.includes(row)) list.push(row);
    }
  }
  const index = new Map<string, readonly FileType[]>();
  for (const [ext, list] of lists) {
    // Array.prototype.sort is stable, so table order breaks the remaining ties.
    index.set(ext, Object.freeze(list.sort(indexOrder)));
  }
  return index;
}

for (const row of FILE_TYPES) {
  Object.freeze(row.ext);
  Object.freeze(row);
}
Object.freeze(FILE_TYPES);

/** The index over the whole table, built once when the page loads. */
export const EXT_INDEX: ReadonlyMap<string, readonly FileType[]> = buildExtIndex(FILE_TYPES);

const NO_TYPES: readonly FileType[] = Object.freeze([]);

/**
 * The rows carrying an extension, primary type first; empty when none does.
 * Takes an extension with or without one leading dot, in any case, or a word
 * from the content sniffer.
 */
export function typesForExt(ext: string): readonly FileType[] {
  let key = ext.toLowerCase();
  if (key.startsWith('.')) key = key.slice(1);
  return EXT_INDEX.get(key) ?? NO_TYPES;
}

// ---------------------------------------------------------------------------
// Names

/**
 * The lower-cased text after the last dot of a name; empty when there is no
 * dot, when the only dot starts the name (".gitignore") or when the name ends
 * in a dot. Only the last component counts, so a member path of an archive
 * such as "v1.2/readme" has no extension.
 */
export function extOf(name: string): string {
  const dot = name.lastIndexOf('.');
  const sep = Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
  if (dot <= sep + 1 || dot === name.length - 1) return '';
  return name.slice(dot + 1).toLowerCase();
}

// Extensions that may end a compressed tar ("backup.tar.gz") and the
// single-extension forms that always mean one ("backup.tgz").
const TAR_INNER = new Set(['gz', 'bz2', 'xz', 'zst']);
const TAR_SHORT = new Set(['tgz', 'tbz2', 'txz']);

/**
 * The primary type of a name: a compressed tar is `tar`, anything else is
 * decided by its last extension. A name without an extension has no type,
 * also a hidden file named just ".tgz".
 */
export function typeOf(name: string): FileType | undefined {
  return typeWithExt(name, extOf(name));
}

// typeOf for callers that already hold the name's extension.
function typeWithExt(name: string, ext: string): FileType | undefined {
  if (ext === '') return undefined;
  if (TAR_SHORT.has(ext) || (TAR_INNER.has(ext) && name.toLowerCase().endsWith('.tar.' + ext))) {
    return EXT_INDEX.get('tar')?.[0];
  }
  return EXT_INDEX.get(ext)?.[0];
}

const KIND_WORD: Readonly<Record<PreviewKind, string>> = {
  image: 'image',
  audio: 'audio',
  video: 'video',
  pdf: 'document',
  html: 'web page',
  text: 'text',
  csv: 'table',
  office: 'document',
  archive: 'archive',
  font: 'font',
  none: 'file',
};

const CAPITALS_AND_DIGITS = /^[A-Z0-9]+$/;

/**
 * The type description of the Type column, the properties "Type" row, the
 * preview head and the viewer title: "Folder", an everyday type's own name
 * ("Markdown"), or the file's last extension in capitals with the word for the
 * kind ("JPG image", "GZ archive" for backup.tar.gz); "XYZ file" or "File"
 * without a type.
 */
export function describeType(name: string, isFolder: boolean): string {
  if (isFolder) return 'Folder';
  const ext = extOf(name);
  const type = typeWithExt(name, ext);
  if (type === undefined) return ext === '' ? 'File' : `${ext.toUpperCase()} file`;
  if (type.source === EVERYDAY && !CAPITALS_AND_DIGITS.test(type.name)) return type.name;
  return `${ext.toUpperCase()} ${KIND_WORD[type.kind]}`;
}

// ---------------------------------------------------------------------------
// Icons

const KIND_ICON: Readonly<Record<Exclude<PreviewKind, 'none'>, IconClass>> = {
  image: 'image',
  audio: 'audio',
  video: 'video',
  pdf: 'pdf',
  html: 'web',
  text: 'text',
  csv: 'table',
  office: 'doc',
  archive: 'archive',
  font: 'font',
};

const containsAny = (text: string, words: readonly string[]): boolean =>
  words.some((w) => text.includes(w));

/**
 * The icon class of a type the page can't render, guessed from who can open
 * it. An audio program only means audio when the texts speak of sound; AC3,
 * whose row needs "VLC media player" but says nothing of sound, gets `video`.
 */
export function noneIconClass(type: Pick<FileType, 'name' | 'needs' | 'why'>): IconClass {
  const n = (type.needs ?? '').toLowerCase();
  const w = ((type.why ?? '') + type.name).toLowerCase();
  if (
    containsAny(n, ['vlc', 'media player', 'audio', 'sound']) &&
    containsAny(w, ['audio', 'sound', 'music', 'voice', 'midi', 'tracker'])
  ) {
    return 'audio';
  }
  if (containsAny(n, ['vlc', 'video'])) return 'video';
  if (containsAny(n, ['photo', 'image', 'gimp', 'xnview', 'irfanview', 'paint'])) return 'image';
  if (containsAny(n, ['word', 'excel', 'office', 'powerpoint', 'libreoffice'])) return 'doc';
  if (containsAny(n, ['7-zip', 'archive'])) return 'archive';
  if (n.includes('windows (run')) return 'app';
  return 'file';
}

/** The icon class of a type: by kind, or guessed for a `none` type. */
export function iconClassOfType(type: FileType): IconClass {
  return type.kind === 'none' ? noneIconClass(type) : KIND_ICON[type.kind];
}

// The guess reads texts that never change, so it is made once per row.
const ROW_ICON: ReadonlyMap<FileType, IconClass> = new Map(
  FILE_TYPES.map((row) => [row, iconClassOfType(row)] as const),
);

/** The icon class of an entry: `folder` for any folder, `file` without a type. */
export function iconClassOf(name: string, isFolder: boolean): IconClass {
  if (isFolder) return 'folder';
  const type = typeOf(name);
  if (type === undefined) return 'file';
  return ROW_ICON.get(type) ?? iconClassOfType(type);
}

/** The colours of the two-tone folder glyphs, which are not tinted. */
export const FOLDER_TAB_COLOR = '#C99A2E';
export const FOLDER_BODY_COLOR = '#F2C14E';

/** The tint of each class with a line glyph. */
export const ICON_COLORS: Readonly<Record<Exclude<IconClass, 'folder'>, string>> = Object.freeze({
  file: '#9AA6BC',
  text: '#9AA6BC',
  image: '#60A5FA',
  audio: '#F472B6',
  video: '#A78BFA',
  pdf: '#F87171',
  doc: '#60A5FA',
  table: '#34D399',
  web: '#2DD4BF',
  archive: '#D4AF37',
  font: '#FBBF24',
  app: '#93C5FD',
});

// Line glyphs on a 24 by 24 grid, stroked in the current text colour.
const PAGE = '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/>';
const GLYPHS: Readonly<Record<Exclude<IconClass, 'folder'>, string>> = {
  file: PAGE,
  text: PAGE + '<path d="M9 12.5h6M9 15.5h6M9 18.5h3.5"/>',
  image:
    '<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="8.5" cy="9.5" r="1.8"/>' +
    '<path d="m21 15-5-5-11 10"/>',
  audio:
    '<path d="M9 18V5.5l11-2V16"/><path d="M9 9.5l11-2"/>' +
    '<circle cx="6.5" cy="18" r="2.5"/><circle cx="17.5" cy="16" r="2.5"/>',
  video: '<rect x="2.5" y="6" width="13" height="12" rx="2"/><path d="m15.5 10.5 6-3.5v10l-6-3.5"/>',
  pdf: PAGE + '<path d="M8 18v-5.5h1.6a1.6 1.6 0 0 1 0 3.2H8"/><path d="M13 12.5V18h1.2a2.75 2.75 0 0 0 0-5.5z"/>',
  doc: PAGE + '<path d="m8 12 1.6 6 2.4-4.5 2.4 4.5 1.6-6"/>',
  table: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 9.5h18M3 15h18M9 4v16M15 4v16"/>',
  web:
    '<circle cx="12" cy="12" r="9"/><path d="M3 12h18"/>' +
    '<path d="M12 3c2.5 2.5 3.8 5.5 3.8 9s-1.3 6.5-3.8 9c-2.5-2.5-3.8-5.5-3.8-9S9.5 5.5 12 3z"/>',
  archive:
    '<rect x="3" y="4" width="18" height="5" rx="1"/>' +
    '<path d="M5 9v9.5A1.5 1.5 0 0 0 6.5 20h11a1.5 1.5 0 0 0 1.5-1.5V9"/><path d="M10 13h4"/>',
  font: '<path d="m6 17 6-13 6 13"/><path d="M8.3 12.5h7.4"/><path d="M4 20.5h16"/>',
  app: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 9h18"/><path d="M6.5 6.5h.01M9 6.5h.01"/>',
};

const SVG_LINE =
  '<svg viewBox="0 0 24 24" width="1em" height="1em" fill="none" stroke="currentColor" ' +
  'stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">';
const SVG_FILLED = '<svg viewBox="0 0 24 24" width="1em" height="1em" aria-hidden="true" focusable="false">';

const FOLDER_SVG =
  SVG_FILLED +
  `<path fill="${FOLDER_TAB_COLOR}" d="M2 6.5A2.5 2.5 0 0 1 4.5 4h4.3a1.5 1.5 0 0 1 1.1.5L11.6 6.3H19.5A2.5 2.5 0 0 1 22 8.8V10H2z"/>` +
  `<path fill="${FOLDER_BODY_COLOR}" d="M2 8.5h20v9a2.5 2.5 0 0 1-2.5 2.5h-15A2.5 2.5 0 0 1 2 17.5z"/>` +
  '</svg>';

const FOLDER_OPEN_SVG =
  SVG_FILLED +
  `<path fill="${FOLDER_TAB_COLOR}" d="M2 17.5v-11A2.5 2.5 0 0 1 4.5 4h4.3a1.5 1.5 0 0 1 1.1.5L11.6 6.3H18.5A2.5 2.5 0 0 1 21 8.8V10H6.4a2 2 0 0 0-1.9 1.4z"/>` +
  `<path fill="${FOLDER_BODY_COLOR}" d="M6.4 10H22a1 1 0 0 1 .95 1.3l-2.3 7.2A2.2 2.2 0 0 1 18.5 20H3.3a1 1 0 0 1-.95-1.3l2.15-7.3A2 2 0 0 1 6.4 10z"/>` +
  '</svg>';

// Every glyph's markup is one of these fixed strings; nothing a caller passes
// is ever copied into markup.
const MARKUP: ReadonlyMap<string, string> = new Map<string, string>([
  ['folder', `<span class="fi">${FOLDER_SVG}</span>`],
  ...(Object.keys(GLYPHS) as Exclude<IconClass, 'folder'>[]).map(
    (cls) =>
      [cls, `<span class="fi" style="color:${ICON_COLORS[cls]}">${SVG_LINE}${GLYPHS[cls]}</svg></span>`] as const,
  ),
]);
const FILE_MARKUP = MARKUP.get('file') ?? '';

/**
 * The markup of a class's glyph: the two-tone folder for `folder`, otherwise
 * the line glyph inside an element of class "fi" tinted with the class colour.
 * A class without a glyph of its own (whatever a caller may pass at run time)
 * gets the `file` glyph.
 */
export function iconMarkup(cls: IconClass): string {
  return MARKUP.get(cls) ?? FILE_MARKUP;
}

/** The open-folder variant of the folder glyph, in the same two colours. */
export function openFolderMarkup(): string {
  return `<span class="fi">${FOLDER_OPEN_SVG}</span>`;
}

// ---------------------------------------------------------------------------
// Decisions callers take from the registry

/** Image files of this size or more get no thumbnail. */
export const THUMBNAIL_MAX_BYTES = 60 * 1024 * 1024;

/**
 * Whether a file's name and size allow an image thumbnail. The list adds the
 * rest of the rule: never for folders, never for archive members.
 */
export function thumbnailFits(name: string, size: number): boolean {
  return typeOf(name)?.kind === 'image' && size < THUMBNAIL_MAX_BYTES;
}

/** Whether a file counts as an archive for opening, extracting and menus. */
export function isArchiveName(name: string): boolean {
  return typeOf(name)?.kind === 'archive';
}

// ---------------------------------------------------------------------------
// The panel shown when no renderer fits

/** A type as the can't-show panel reads it: a table row or a caller's substitute. */
export interface CantShowType {
  readonly name: string;
  readonly needs?: string;
  readonly why?: string;
}

/** Plain text for the panel; callers put it in as text, never as markup. */
export interface CantShowMessage {
  readonly title: string;
  readonly why: string;
  readonly needs: string;
}

const UNKNOWN_WHY = "There's no common viewer for this type. You can still look at its bytes in the hex view.";
const UNKNOWN_NEEDS = 'the program that created it';

/** The heading, reason and "Open it with" text for a file nothing can render. */
export function cantShowMessage(name: string, type?: CantShowType | null): CantShowMessage {
  const title =
    type != null
      ? `Tessel can't show ${type.name} files yet`
      : `Tessel doesn't know ${extOf(name).toUpperCase() || 'this'} files`;
  return {
    title,
    why: type?.why || UNKNOWN_WHY,
    needs: type?.needs || UNKNOWN_NEEDS,
  };
}
