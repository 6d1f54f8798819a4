import { describe, expect, it } from 'vitest';
import {
  compareCounts,
  compareHeading,
  compareKey,
  compareMap,
  dotTooltip,
  checksumFileKind,
  matchChecksum,
  mirrorStatus,
  parseChecksumFile,
  searchCrumb,
  searchLocation,
  syncJobs,
  syncLabel,
  syncRels,
} from './analysis';

describe('search', () => {
  it.each([
    ['  report ', false, { kind: 'search', root: '/d', query: 'report', content: '' }],
    ['needle', true, { kind: 'search', root: '/d', query: '', content: 'needle' }],
    ['   ', false, null],
    ['', true, null],
  ])('%j (inside files %j)', (text, inside, want) => {
    expect(searchLocation('/d', text, inside)).toEqual(want);
  });

  it('words the crumb', () => {
    expect(searchCrumb({ query: '*.pdf', content: '' }, true)).toBe('Search “*.pdf” …');
    expect(searchCrumb({ query: '', content: 'needle' }, false)).toBe('Search “needle”');
  });
});

const row = (rel: string, status: string, is_dir = false) => ({ rel, status, is_dir });

describe('compare', () => {
  const rows = [
    row('Notes.txt', 'left_only'),
    row('notes.txt', 'right_only'),
    row('photos', 'left_newer', true),
    row('photos/a.jpg', 'left_newer'),
    row('sub/b.txt', 'right_only'),
    row('back\\slash.txt', 'same'),
    row('c.txt', 'right_newer'),
    row('d.txt', 'different'),
    row('e.txt', 'same'),
    row('new', 'left_only', true),
  ];

  it('mirrors left and right', () => {
    expect(['left_only', 'right_only', 'left_newer', 'right_newer', 'different', 'same'].map(mirrorStatus)).toEqual([
      'right_only',
      'left_only',
      'right_newer',
      'left_newer',
      'different',
      'same',
    ]);
  });

  it('counts every depth in the legend order', () => {
    expect(compareCounts(rows).map((c) => `${c.label}: ${c.count}`)).toEqual([
      'Only on the left: 2',
      'Only on the right: 2',
      'Newer on the left: 2',
      'Newer on the right: 1',
      'Different: 1',
      'Same: 2',
    ]);
  });

  it('dots only top-level rows, keyed exactly for forward-slash folders', () => {
    const posix = compareMap(rows, false);
    expect([...posix.keys()]).toEqual([
      'Notes.txt',
      'notes.txt',
      'photos',
      'back\\slash.txt',
      'c.txt',
      'd.txt',
      'e.txt',
      'new',
    ]);
    expect(posix.get('Notes.txt')).toBe('left_only');
    expect(posix.get('notes.txt')).toBe('right_only');
    const win = compareMap([row('Notes.TXT', 'right_newer'), row('a\\b', 'same')], true);
    expect([...win.entries()]).toEqual([['notes.txt', 'right_newer']]);
    expect(compareKey('Notes.TXT', true)).toBe('notes.txt');
    expect(compareKey('Notes.TXT', false)).toBe('Notes.TXT');
  });

  it('words the tooltip and the heading', () => {
    expect(dotTooltip('left_only')).toBe('left only');
    expect(dotTooltip('right_newer')).toBe('right newer');
    expect(dotTooltip('same')).toBe('same');
    expect(compareHeading('/a', '/b')).toBe('/a  ⟷  /b');
  });

  it('syncs missing items and newer files, never a newer folder', () => {
    expect(syncRels(rows, true)).toEqual(['Notes.txt', 'photos/a.jpg', 'new']);
    expect(syncRels(rows, false)).toEqual(['notes.txt', 'sub/b.txt', 'c.txt']);
  });

  it('prepares the jobs of each button, left to right first', () => {
    const both = syncJobs(rows, '/home/a', '/media/usb/Photos', 'both', 'en-US');
    expect(both).toEqual([
      {
        kind: 'sync',
        sources: ['/home/a'],
        dest: '/media/usb/Photos',
        rels: ['Notes.txt', 'photos/a.jpg', 'new'],
        label: 'Sync 3 items → Photos',
      },
      {
        kind: 'sync',
        sources: ['/media/usb/Photos'],
        dest: '/home/a',
        rels: ['notes.txt', 'sub/b.txt', 'c.txt'],
        label: 'Sync 3 items → a',
      },
    ]);
    expect(syncJobs(rows, '/l', '/r', 'right').map((j) => j.dest)).toEqual(['/r']);
    expect(syncJobs(rows, '/l', '/r', 'left').map((j) => j.dest)).toEqual(['/l']);
    const leftOnly = [row('x', 'left_only'), row('y', 'same')];
    expect(syncJobs(leftOnly, '/l', '/r', 'both')).toHaveLength(1);
    expect(syncJobs([row('y', 'same'), row('z', 'right_newer', true)], '/l', '/r', 'both')).toEqual([]);
    expect(syncLabel(1, 'C:\\Photos', 'en-US')).toBe('Sync 1 item → Photos');
  });
});

describe('matchChecksum', () => {
  const sums = {
    md5: 'd41d8cd98f00b204e9800998ecf8427e',
    sha1: 'da39a3ee5e6b4b0d3255bfef95601890afd80709',
    sha256: 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855',
    sha512: 'cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e',
    crc32: '00000000',
  };

  it.each([
    ['', [], null],
    ['   ', [], null],
    ['  E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855\n', ['sha256'], 'match'],
    ['d41d8cd98f00b204e9800998ecf8427e', ['md5'], 'match'],
    ['00000000', ['crc32'], 'match'],
    ['d41d8cd9', [], 'no_match'],
    ['sha256:e3b0', [], 'no_match'],
    // A line of a checksum file, as sha256sum and md5sum write it.
    ['e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  empty file.txt', ['sha256'], 'match'],
    ['D41D8CD98F00B204E9800998ECF8427E *empty.bin\n', ['md5'], 'match'],
    ['SHA256 (empty) = e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855', ['sha256'], 'match'],
    ['d41d8cd98f00b204e9800998ecf8427f  empty', [], 'no_match'],
  ])('%j → %j %j', (pasted, matched, verdict) => {
    expect(matchChecksum(pasted, sums)).toEqual({ matched, verdict });
  });
});

describe('checksum files', () => {
  it('reads the named files of every line form, leaving out what is no line', () => {
    const text = [
      '# made by hand',
      'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  a file.txt',
      'E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855 *bin/b.iso\r',
      '\\e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  back\\\\slash\\nline',
      'SHA256 (tagged name) = e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855',
      'not a line',
      '',
    ].join('\n');
    expect(parseChecksumFile(text).map((l) => l.name)).toEqual(['a file.txt', 'bin/b.iso', 'back\\slash\nline', 'tagged name']);
    expect(parseChecksumFile(text).every((l) => l.digest === 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855')).toBe(true);
  });

  it.each([
    ['SHA256SUMS.sha256', 'sha256'],
    ['old.MD5', 'md5'],
    ['x.sha1', 'sha1'],
    ['x.sha512', 'sha512'],
    ['x.txt', null],
    ['.sha256', null],
  ])('%j holds %j digests', (name, kind) => expect(checksumFileKind(name)).toBe(kind));
});
