import { describe, expect, it } from 'vitest';
import { describeType, typeOf } from './filetypes';
import {
  archiveFailureType,
  archiveListing,
  archiveSummary,
  entryDetailRows,
  mediaFallbackType,
  officeViewNote,
  resolvePreviewKind,
  selectionSummary,
  stepIndex,
  textViewNote,
  viewerFiles,
  viewerSubtitle,
  type DetailEntry,
} from './preview';

const entry = (name: string, ext = name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '') => ({
  name,
  path: '/d/' + name,
  ext,
});

describe('resolvePreviewKind', () => {
  // name, sniffer's answer (an Error: the sniff fails), kind, type id, sniffed word
  it.each<[string, string | Error | null, string, string | undefined, string | undefined]>([
    // the name settles it: no sniff
    ['report.pdf', null, 'pdf', 'pdf', undefined],
    ['photo.PNG', null, 'image', 'png', undefined],
    ['table.csv', null, 'csv', 'csv', undefined],
    ['backup.tar.gz', null, 'archive', 'tar', undefined],
    ['letter.rtf', null, 'office', 'rtf', undefined],
    // a text name is sniffed: a picture saved as notes.txt is a picture
    ['notes.txt', 'png', 'image', 'png', 'png'],
    ['notes.txt', 'text', 'text', typeOf('notes.txt')?.id, 'text'],
    // no extension
    ['README', 'text', 'text', undefined, 'text'],
    ['blob', '', 'none', undefined, ''],
    ['blob', new Error('gone'), 'none', undefined, ''],
    // an unshowable name: text inside keeps the name's type for the note
    ['old.doc', 'text', 'text', 'doc', 'text'],
    ['old.doc', 'doc', 'none', 'doc', 'doc'],
    ['old.doc', 'zip', 'archive', 'zip', 'zip'],
    // a sniffed word of an unshowable type: the name's none row first, else the word's
    ['movie.avi', 'avi', 'none', 'avi', 'avi'],
    ['data.bin', 'sqlite', 'none', 'sqlite', 'sqlite'],
    ['notes.txt', 'exe', 'none', 'exe', 'exe'],
    ['notes.txt', '', 'none', undefined, ''],
  ])('%j sniffed as %j → %s', async (name, answer, kind, typeId, sniffed) => {
    const asked: string[] = [];
    const sniff = async (path: string) => {
      asked.push(path);
      if (answer instanceof Error) throw answer;
      return answer ?? 'never';
    };
    const choice = await resolvePreviewKind(entry(name), sniff);
    expect(choice.kind).toBe(kind);
    expect(choice.type?.id).toBe(typeId);
    expect(choice.sniffed).toBe(sniffed);
    expect(asked).toEqual(answer === null ? [] : ['/d/' + name]);
    if (sniffed === undefined) expect('sniffed' in choice).toBe(false);
  });
});

describe('notes and substitute types', () => {
  it('writes the text and office notes from why and needs', () => {
    expect(textViewNote(typeOf('old.doc'))).toBe(
      "Old Word files use a binary format Tessel can't read. To see it properly: Microsoft Word or LibreOffice Writer.",
    );
    expect(textViewNote({ name: 'X', needs: 'Y' })).toBe('To see it properly: Y.');
    expect(textViewNote(typeOf('a.txt'))).toBeNull();
    expect(textViewNote(undefined)).toBeNull();
    expect(officeViewNote(typeOf('a.rtf'))).toBe(
      'Tessel shows the text; layout and pictures need a word processor. ' +
        'Open it with: Write, WordPad or Word for full formatting.',
    );
  });

  it('builds the media fallback', () => {
    const why = "This file uses a format or codec the built-in player can't decode.";
    expect(mediaFallbackType('image', typeOf('a.png'), 'PNG image', false)).toEqual({
      id: 'png',
      name: typeOf('a.png')?.name,
      why,
      needs: 'Windows Photos',
    });
    expect(mediaFallbackType('image', undefined, 'File', true)).toEqual({
      id: 'x',
      name: 'File',
      why,
      needs: 'an image viewer such as Eye of GNOME or gThumb',
    });
    expect(mediaFallbackType('video', typeOf('a.mp4'), 'MP4 video', true).needs).toBe('VLC media player');
    expect(mediaFallbackType('audio', undefined, 'OGG audio', false).needs).toBe('VLC media player');
    expect(archiveFailureType('ZIP archive', 'broken')).toEqual({ name: 'ZIP archive', needs: '7-Zip', why: 'broken' });
  });
});

describe('archive view', () => {
  const members = Array.from({ length: 1000 }, (_, i) => ({
    path: `dir${i % 3}/file${1000 - i}.txt`,
    is_dir: false,
    size: 1024,
  }));
  members.push({ path: 'dir0', is_dir: true, size: 0 });

  it('counts every file of the listing and lists the first 300 sorted', () => {
    expect(archiveSummary(members, 'en-US')).toBe('1,000 files, 1000 KB unpacked');
    expect(archiveSummary([{ path: 'a', is_dir: false, size: 5 }], 'en-US')).toBe('1 file, 5 B unpacked');
    expect(archiveSummary([], 'en-US')).toBe('0 files, 0 B unpacked');
    const shown = archiveListing(members, 'en-US');
    expect(shown).toHaveLength(300);
    expect(shown.every((m) => members.indexOf(m) < 300)).toBe(true);
    expect(shown.slice(0, 3).map((m) => m.path)).toEqual(['dir0/file703.txt', 'dir0/file706.txt', 'dir0/file709.txt']);
  });
});

const detail = (o: Partial<DetailEntry>): DetailEntry => ({
  name: 'a.txt',
  is_dir: false,
  size: 0,
  modified: 0,
  created: 0,
  hidden: false,
  system: false,
  readonly: false,
  is_link: false,
  ...o,
});

describe('summaries and details', () => {
  it('sums the selected files and counts the folders', () => {
    expect(selectionSummary([detail({ size: 2048 }), detail({ is_dir: true, size: 99 })], 'en-US')).toEqual({
      heading: '2 items selected',
      line: '2.0 KB in files + 1 folder',
    });
    expect(selectionSummary([detail({ size: 1 }), detail({ size: 2 }), detail({ size: 3 })], 'en-US')).toEqual({
      heading: '3 items selected',
      line: '6 B in files',
    });
    expect(selectionSummary([detail({ is_dir: true }), detail({ is_dir: true })], 'en-US').line).toBe(
      '0 B in files + 2 folders',
    );
  });

  it('lists an entry\'s facts in order', () => {
    const t = Date.UTC(2025, 2, 4, 9, 5);
    const rows = entryDetailRows(
      detail({ size: 2048, modified: t, created: t, hidden: true, readonly: true, is_link: true }),
      [['Location', '/d']],
      'en-US',
      'UTC',
    );
    expect(rows).toEqual([
      ['Type', describeType('a.txt', false)],
      ['Size', '2.0 KB (2,048 bytes)'],
      ['Modified', 'Mar 4, 2025 9:05 AM'],
      ['Created', 'Mar 4, 2025 9:05 AM'],
      ['Location', '/d'],
      ['Attributes', 'Hidden, Read-only, Link'],
    ]);
    expect(entryDetailRows(detail({ name: 'Docs', is_dir: true }))).toEqual([['Type', 'Folder']]);
    expect(entryDetailRows(detail({ system: true })).at(-1)).toEqual(['Attributes', 'System']);
  });
});

describe('viewer stepping', () => {
  const f = (name: string, is_dir = false) => ({ path: '/d/' + name, is_dir });
  const list = [f('a'), f('sub', true), f('b'), f('c')];

  it('steps through the files only, the entry first when missing', () => {
    expect(viewerFiles(list[2], list)).toEqual({ files: [list[0], list[2], list[3]], index: 1 });
    const outside = f('x');
    expect(viewerFiles(outside, list)).toEqual({ files: [outside, list[0], list[2], list[3]], index: 0 });
    expect(viewerFiles({ ...list[3] }, list).index).toBe(2);
    expect(viewerFiles(list[0], list, (e) => e.path !== '/d/a').files).toEqual([list[0]]);
  });

  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [0, 1, 1, 0],
    [0, -1, 1, 0],
  ] as const)('from %i by %i of %i → %i', (index, delta, count, want) => {
    expect(stepIndex(index, delta, count)).toBe(want);
  });

  it('titles the viewer', () => {
    const t = Date.UTC(2025, 2, 4, 9, 5);
    const e = { name: 'a.png', is_dir: false, size: 2048, modified: t };
    expect(viewerSubtitle(e, 2, 12, 'en-US', 'UTC')).toBe('  PNG image · 2.0 KB · Mar 4, 2025 9:05 AM · 3 of 12');
    expect(viewerSubtitle(e, 0, 1, 'en-US', 'UTC')).toBe('  PNG image · 2.0 KB · Mar 4, 2025 9:05 AM');
  });
});
