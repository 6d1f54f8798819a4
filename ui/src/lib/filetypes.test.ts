import { describe, expect, it } from 'vitest';
import {
  CATALOGUE,
  EVERYDAY,
  EXT_INDEX,
  FILE_TYPES,
  KIND_ORDER,
  THUMBNAIL_MAX_BYTES,
  buildExtIndex,
  cantShowMessage,
  describeType,
  extOf,
  iconClassOf,
  iconClassOfType,
  iconMarkup,
  isArchiveName,
  noneIconClass,
  openFolderMarkup,
  thumbnailFits,
  typeOf,
  typesForExt,
  type FileType,
  type IconClass,
  type PreviewKind,
} from './filetypes';

const byId = new Map(FILE_TYPES.map((t) => [t.id, t]));
const row = (id: string): FileType => {
  const t = byId.get(id);
  if (t === undefined) throw new Error(`no row ${id}`);
  return t;
};
const catalogue = FILE_TYPES.filter((t) => t.source !== EVERYDAY);
const everyday = FILE_TYPES.filter((t) => t.source === EVERYDAY);

describe('table shape', () => {
  it('has 292 catalogue rows in ascending id order, then 25 everyday rows', () => {
    expect(FILE_TYPES).toHaveLength(317);
    expect(FILE_TYPES.slice(0, 292)).toEqual(catalogue);
    expect(catalogue.every((t) => t.source === CATALOGUE)).toBe(true);
    catalogue.slice(1).forEach((t, i) => {
      const prev = catalogue[i]?.id ?? '';
      expect(prev < t.id, `${prev} before ${t.id}`).toBe(true);
    });
    expect(everyday.map((t) => t.id)).toEqual([
      'webp', 'avif', 'heic', 'jxl', 'webm', 'mkv', '3gp', 'opus', 'm4a', 'wma', 'amr', 'markdown', 'code',
      'config', 'woff', 'xz', 'epub', 'msi', 'torrent', 'sqlite', 'blend', 'stl3d', 'kdbx', 'ipynb', 'os',
    ]);
  });

  it('has unique lower-case ids and clean extension lists', () => {
    expect(byId.size).toBe(317);
    for (const t of FILE_TYPES) {
      expect(t.id).toBe(t.id.toLowerCase());
      expect(t.ext.length, t.id).toBeGreaterThan(0);
      expect(new Set(t.ext).size, t.id).toBe(t.ext.length);
      for (const e of t.ext) expect(e, t.id).toMatch(/^[a-z0-9][a-z0-9.]*$/);
    }
  });

  it('carries 560 distinct extensions', () => {
    expect(new Set(FILE_TYPES.flatMap((t) => t.ext)).size).toBe(560);
    expect(EXT_INDEX.size).toBe(560);
  });

  it('counts rows by kind', () => {
    const counts: Record<string, number> = {};
    for (const t of FILE_TYPES) counts[t.kind] = (counts[t.kind] ?? 0) + 1;
    expect(counts).toEqual({
      pdf: 1, image: 11, video: 7, audio: 9, html: 4, csv: 3, office: 5, archive: 21, font: 2, text: 71, none: 183,
    });
  });

  it('gives needs and why to every none row and to twelve others, why alone to four', () => {
    const both = FILE_TYPES.filter((t) => t.needs !== undefined && t.why !== undefined);
    const whyOnly = FILE_TYPES.filter((t) => t.needs === undefined && t.why !== undefined);
    const needsOnly = FILE_TYPES.filter((t) => t.needs !== undefined && t.why === undefined);
    expect(both).toHaveLength(195);
    expect(FILE_TYPES.filter((t) => t.kind === 'none').every((t) => both.includes(t))).toBe(true);
    expect(whyOnly.map((t) => t.id).sort()).toEqual(['3gp', 'maff', 'mkv', 'quicktime']);
    expect(needsOnly).toEqual([]);
    expect(FILE_TYPES.length - both.length - whyOnly.length).toBe(118);
  });

  it('words needs to follow "Open it with: " and why as one sentence', () => {
    for (const t of FILE_TYPES) {
      if (t.needs !== undefined) expect(t.needs, t.id).toMatch(/^\S(.*[^.\s])?$/);
      if (t.why !== undefined) expect(t.why, t.id).toMatch(/^[A-Z0-9].*\.$/);
    }
  });

  it('names 217 catalogue rows by their id in capitals', () => {
    expect(catalogue.filter((t) => t.name === t.id.toUpperCase())).toHaveLength(217);
    expect(row('au').name).toBe('NeXT  sound (AU)');
    expect(row('ceg').name).toBe('Continous Edge Graphic (CEG)');
    expect(row('7z').name).toBe('7Z');
    expect(row('msofficexml').name).toBe('MSOFFICEXML');
  });

  it('freezes the rows callers share', () => {
    expect(Object.isFrozen(FILE_TYPES)).toBe(true);
    expect(Object.isFrozen(row('jpeg'))).toBe(true);
    expect(Object.isFrozen(row('jpeg').ext)).toBe(true);
    expect(Object.isFrozen(typesForExt('txt'))).toBe(true);
  });
});

describe('extension index', () => {
  it.each([
    ['m4a', ['mpeg4', 'm4a']],
    ['aac', ['m4a', 'aac']],
    ['ts', ['code', 'mpeg', 'mpeg1', 'mpeg2']],
    ['svg', ['svg', 'config']],
    ['epub', ['epub', 'zip']],
    ['xz', ['xz', 'lzma']],
    ['txz', ['xz', 'lzma']],
    ['txt', ['bagit', 'txt', 'utf16', 'utf32', 'utf7', 'utf8']],
    ['tab', ['tab', 'tsv']],
    ['odp', ['odf', 'opendocument']],
    ['ods', ['odf', 'opendocument']],
    ['odt', ['odf', 'opendocument']],
    ['doc', ['doc', 'msoffice', 'msword']],
    ['dot', ['doc', 'msword']],
    ['ppt', ['msoffice', 'mspowerpoint']],
    ['xls', ['msoffice', 'xls']],
    ['xps', ['ms-xps', 'xps']],
    ['oxps', ['ms-xps', 'xps']],
    ['bmp', ['bmp', 'os2bmp']],
    ['xml', ['wordml', 'xml']],
  ])('resolves .%s to %j', (ext, ids) => {
    expect(typesForExt(ext).map((t) => t.id)).toEqual(ids);
  });

  it('never holds two everyday rows of one kind under one extension', () => {
    for (const [ext, list] of EXT_INDEX) {
      const kinds = list.filter((t) => t.source === EVERYDAY).map((t) => t.kind);
      expect(new Set(kinds).size, ext).toBe(kinds.length);
    }
  });

  it('sorts by kind, then everyday before catalogue, then table order', () => {
    const t = (id: string, kind: PreviewKind, source: string, ext: string[]): FileType => ({ id, name: id, kind, source, ext });
    const rows = [
      t('cat-none', 'none', CATALOGUE, ['a', 'b']),
      t('cat-text-1', 'text', CATALOGUE, ['a', 'b', 'c']),
      t('cat-text-2', 'text', CATALOGUE, ['a', 'c', 'c']),
      t('day-none', 'none', EVERYDAY, ['b']),
      t('day-text', 'text', EVERYDAY, ['a']),
      t('cat-pdf', 'pdf', CATALOGUE, ['a']),
    ];
    const index = buildExtIndex(rows);
    const ids = (ext: string) => index.get(ext)?.map((r) => r.id);
    expect(ids('a')).toEqual(['cat-pdf', 'day-text', 'cat-text-1', 'cat-text-2', 'cat-none']);
    expect(ids('b')).toEqual(['cat-text-1', 'day-none', 'cat-none']);
    expect(ids('c')).toEqual(['cat-text-1', 'cat-text-2']);
  });
});

describe('typesForExt', () => {
  it.each([
    ['jpg', 'jpeg'],
    ['JPG', 'jpeg'],
    ['.Jpg', 'jpeg'],
    ['env.example', 'config'],
    ['.env.example', 'config'],
    ['text', 'text'],
  ])('%j → %s', (ext, id) => {
    expect(typesForExt(ext)[0]?.id).toBe(id);
  });

  it.each(['', '.', '..jpg', 'jpg.', 'xyz', 'constructor', '__proto__', 'hasOwnProperty'])(
    'finds nothing for %j',
    (ext) => {
      expect(typesForExt(ext)).toEqual([]);
    },
  );
});

describe('extOf', () => {
  it.each([
    ['Photo.JPG', 'jpg'],
    ['archive.tar.gz', 'gz'],
    ['a..b', 'b'],
    ['.env.example', 'example'],
    ['README', ''],
    ['.gitignore', ''],
    ['name.', ''],
    ['a..', ''],
    ['.', ''],
    ['', ''],
    ['docs/v1.2/notes.TXT', 'txt'],
    ['v1.2/readme', ''],
    ['C:\\data.old\\readme', ''],
    ['dir/.bashrc', ''],
  ])('%j → %j', (name, ext) => {
    expect(extOf(name)).toBe(ext);
  });
});

describe('typeOf, describeType and iconClassOf', () => {
  it.each<[string, string | undefined, string, IconClass]>([
    ['Photo.JPG', 'jpeg', 'JPG image', 'image'],
    ['notes.md', 'markdown', 'Markdown', 'text'],
    ['a.yml', 'config', 'Config text', 'text'],
    ['a.py', 'code', 'Source code', 'text'],
    ['song.m4a', 'mpeg4', 'M4A video', 'video'],
    ['song.aac', 'm4a', 'MPEG-4 audio', 'audio'],
    ['backup.tar.gz', 'tar', 'GZ archive', 'archive'],
    ['BACKUP.TAR.BZ2', 'tar', 'BZ2 archive', 'archive'],
    ['backup.tar.xz', 'tar', 'XZ archive', 'archive'],
    ['backup.tgz', 'tar', 'TGZ archive', 'archive'],
    ['backup.tbz2', 'tar', 'TBZ2 archive', 'archive'],
    ['backup.txz', 'tar', 'TXZ archive', 'archive'],
    ['backup.tar.zst', 'tar', 'ZST archive', 'archive'],
    ['backup.tzst', 'xz', 'XZ archive', 'archive'],
    ['backup.zst', 'xz', 'XZ archive', 'archive'],
    ['backup.tar.lz', 'xz', 'XZ archive', 'archive'],
    ['notes.gz', 'gzip', 'GZ archive', 'archive'],
    ['clip.ts', 'code', 'Source code', 'text'],
    ['README', undefined, 'File', 'file'],
    ['.gitignore', undefined, 'File', 'file'],
    ['.tgz', undefined, 'File', 'file'],
    ['report.doc', 'doc', 'DOC file', 'doc'],
    ['setup.exe', 'exe', 'EXE file', 'app'],
    ['installer.msi', 'msi', 'Windows Installer', 'app'],
    ['drawing.svg', 'svg', 'SVG image', 'image'],
    ['a.xyz', undefined, 'XYZ file', 'file'],
    ['report.pdf', 'pdf', 'PDF document', 'pdf'],
    ['page.html', 'html', 'HTML web page', 'web'],
    ['data.csv', 'csv', 'CSV table', 'table'],
    ['letter.docx', 'msofficexml', 'DOCX document', 'doc'],
    ['font.ttf', 'ttf', 'TTF font', 'font'],
    ['font.woff2', 'woff', 'Web font', 'font'],
    ['clip.mov', 'quicktime', 'MOV video', 'video'],
    ['x.ac3', 'ac3', 'AC3 file', 'video'],
    ['tune.mid', 'midi', 'MID file', 'audio'],
    ['photo.heic', 'heic', 'HEIC photo', 'image'],
    ['voice.amr', 'amr', 'AMR voice', 'audio'],
    ['link.lnk', 'ms-shortcut', 'LNK file', 'file'],
    ['book.epub', 'epub', 'EPUB e-book', 'archive'],
    ['save.os', 'os', 'Quorvane OS save', 'text'],
  ])('%s: type %s, %j, class %s', (name, id, description, cls) => {
    expect(typeOf(name)?.id).toBe(id);
    expect(describeType(name, false)).toBe(description);
    expect(iconClassOf(name, false)).toBe(cls);
  });

  it.each(['photos.zip', 'README', 'backup.tar.gz', '.hidden'])('a folder named %j is a folder', (name) => {
    expect(describeType(name, true)).toBe('Folder');
    expect(iconClassOf(name, true)).toBe('folder');
  });
});

describe('icon classes of rows without a renderer', () => {
  const listed: Record<Exclude<IconClass, 'file'>, string[]> = {
    audio: ['act', 'aiff', 'au', 'gsm', 'midi', 'mod', 'psf', 'speex', 'voc', 'vox', 'wve', 'wma', 'amr'],
    video: [
      'ac3', 'avi', 'divx', 'dvi', 'fli', 'flic', 'gxf', 'h264', 'mpeg', 'mpeg1', 'mpeg2', 'mtv', 'mxf', 'riff',
      'windowsmedia9', 'wmv',
    ],
    image: [
      'atari', 'cals', 'ccittfax', 'ceg', 'cut', 'dds', 'dng', 'dore', 'dpx', 'drhalo', 'face', 'fax', 'fits', 'gem',
      'gemraster', 'gemvector', 'gfifax', 'hdphoto', 'iff', 'inset', 'jbig', 'jpeg2000', 'lbm', 'lotuspic', 'lumena',
      'macpaint', 'macpict', 'miff', 'mix', 'mspaint', 'os2bmp', 'os2metafile', 'pbm', 'pcd', 'pcx', 'pdn', 'pds',
      'photocd', 'pict', 'pictor', 'psd', 'qrt', 'radiance', 'raw', 'rgb', 'rix', 'rle', 'sgiimage', 'spiff',
      'sunicon', 'sunraster', 'targa', 'tga', 'tiff', 'trim', 'utah', 'vicar2', 'viff', 'wavefrontrla', 'wmf', 'wpg',
      'xbm', 'xim', 'xpm', 'xwd', 'ycc', 'heic', 'jxl',
    ],
    doc: [
      'cgm', 'dbf', 'doc', 'harvard', 'msoffice', 'mspowerpoint', 'msword', 'quattropro', 'webcgm', 'wks',
      'wordperfect', 'wordstar', 'xls',
    ],
    archive: ['arc', 'arj', 'dmg', 'sit', 'wim', 'zoo'],
    app: ['exe', 'msi'],
    folder: [],
    text: [],
    pdf: [],
    table: [],
    web: [],
    font: [],
  };

  it('guesses every none row its listed class, and file for the 65 others', () => {
    const want = new Map<string, IconClass>();
    for (const [cls, ids] of Object.entries(listed)) for (const id of ids) want.set(id, cls as IconClass);
    const none = FILE_TYPES.filter((t) => t.kind === 'none');
    for (const id of want.keys()) expect(row(id).kind, id).toBe('none');
    for (const t of none) expect([t.id, iconClassOfType(t)]).toEqual([t.id, want.get(t.id) ?? 'file']);
    expect(none.filter((t) => !want.has(t.id))).toHaveLength(65);
  });

  it.each<[string, { name: string; needs?: string; why?: string }, IconClass]>([
    ['an audio player alone is video', { name: 'AC3', needs: 'VLC media player', why: 'Streams.' }, 'video'],
    ['sound words may come from the name', { name: 'Voice memo', needs: 'a sound recorder' }, 'audio'],
    ['audio words are matched without regard to case', { name: 'X', needs: 'VLC', why: 'MUSIC.' }, 'audio'],
    ['image before doc', { name: 'X', needs: 'XnView or LibreOffice Draw', why: '' }, 'image'],
    ['"password" holds "word"', { name: 'X', needs: 'a password manager' }, 'doc'],
    ['archive tool', { name: 'X', needs: 'The Unarchiver' }, 'archive'],
    ['run only if trusted', { name: 'X', needs: 'Windows (run only if you trust it)' }, 'app'],
    ['no texts at all', { name: 'X' }, 'file'],
  ])('%s', (_, type, cls) => {
    expect(noneIconClass(type)).toBe(cls);
  });
});

describe('iconMarkup', () => {
  const lineClasses = Object.keys({
    file: 0, text: 0, image: 0, audio: 0, video: 0, pdf: 0, doc: 0, table: 0, web: 0, archive: 0, font: 0, app: 0,
  } satisfies Record<Exclude<IconClass, 'folder'>, 0>);

  it('tints each line glyph with its class colour', () => {
    const colours: Record<string, string> = {
      file: '#9AA6BC', text: '#9AA6BC', image: '#60A5FA', audio: '#F472B6', video: '#A78BFA', pdf: '#F87171',
      doc: '#60A5FA', table: '#34D399', web: '#2DD4BF', archive: '#D4AF37', font: '#FBBF24', app: '#93C5FD',
    };
    const seen = new Set<string>();
    for (const cls of lineClasses) {
      const markup = iconMarkup(cls as IconClass);
      expect(markup.startsWith(`<span class="fi" style="color:${colours[cls]}"><svg viewBox="0 0 24 24"`), cls).toBe(true);
      expect(markup).toContain('stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"');
      seen.add(markup.replace(/style="[^"]*"/, ''));
    }
    expect(seen.size, 'every class has a glyph of its own').toBe(lineClasses.length);
  });

  it('draws folders in two fixed colours, untinted', () => {
    for (const markup of [iconMarkup('folder'), openFolderMarkup()]) {
      expect(markup).toContain('fill="#C99A2E"');
      expect(markup).toContain('fill="#F2C14E"');
      expect(markup).not.toContain('currentColor');
      expect(markup).not.toContain('style=');
    }
    expect(openFolderMarkup()).not.toBe(iconMarkup('folder'));
  });

  it.each(['', 'nope', 'constructor', '__proto__', '<img src=x onerror=alert(1)>', '" onload="alert(1)'])(
    'gives the file glyph for %j and never echoes it',
    (cls) => {
      expect(iconMarkup(cls as IconClass)).toBe(iconMarkup('file'));
    },
  );
});

describe('cantShowMessage', () => {
  const unknownWhy = "There's no common viewer for this type. You can still look at its bytes in the hex view.";

  it.each<[string, string, { name: string; needs?: string; why?: string } | null | undefined, object]>([
    ['no type', 'a.xyz', undefined, {
      title: "Tessel doesn't know XYZ files", why: unknownWhy, needs: 'the program that created it',
    }],
    ['no type and no extension', 'README', null, {
      title: "Tessel doesn't know this files", why: unknownWhy, needs: 'the program that created it',
    }],
    ['a table row', 'report.doc', typeOf('report.doc'), {
      title: "Tessel can't show DOC files yet",
      why: "Old Word files use a binary format Tessel can't read.",
      needs: 'Microsoft Word or LibreOffice Writer',
    }],
    ['a row without needs', 'clip.mov', typeOf('clip.mov'), {
      title: "Tessel can't show QuickTime files yet",
      why: 'Most H.264 MOV files play. Older QuickTime codecs need VLC media player.',
      needs: 'the program that created it',
    }],
    ['a substitute without texts', 'x.bin', { name: 'BIN file' }, {
      title: "Tessel can't show BIN file files yet", why: unknownWhy, needs: 'the program that created it',
    }],
    ['a substitute with texts', 'clip.webm', { name: 'WebM video', why: 'Codec.', needs: 'VLC media player' }, {
      title: "Tessel can't show WebM video files yet", why: 'Codec.', needs: 'VLC media player',
    }],
  ])('%s', (_, name, type, want) => {
    expect(cantShowMessage(name, type)).toEqual(want);
  });
});

describe('decisions callers take from the registry', () => {
  it.each<[string, number, boolean]>([
    ['photo.jpg', THUMBNAIL_MAX_BYTES - 1, true],
    ['photo.jpg', THUMBNAIL_MAX_BYTES, false],
    ['photo.jpg', 0, true],
    ['drawing.svg', 10, true],
    ['photo.heic', 10, false],
    ['song.mp3', 10, false],
    ['README', 10, false],
  ])('thumbnail for %s of %d bytes: %s', (name, size, want) => {
    expect(thumbnailFits(name, size)).toBe(want);
  });

  it('measures the thumbnail limit in MiB', () => {
    expect(THUMBNAIL_MAX_BYTES).toBe(60 * 1024 * 1024);
  });

  it.each<[string, boolean]>([
    ['a.zip', true],
    ['a.tar.gz', true],
    ['book.epub', true],
    ['app.apk', true],
    ['pages.xps', true],
    ['a.rar', true],
    ['a.arj', false],
    ['a.docx', false],
    ['a.txt', false],
    ['zip', false],
  ])('%s counts as an archive: %s', (name, want) => {
    expect(isArchiveName(name)).toBe(want);
  });

  it('lists the kinds by priority', () => {
    expect(KIND_ORDER).toEqual(['pdf', 'image', 'video', 'audio', 'html', 'csv', 'office', 'archive', 'font', 'text', 'none']);
  });
});
