import { describe, expect, it } from 'vitest';
import { archiveStem, freeFolderName, proposedZipName, zipFileName } from './proposals';

describe('operation proposals', () => {
  it.each([
    [['photos.2024'], '/home/ann/Pictures', 'photos.zip'],
    [['report.txt'], '/home/ann', 'report.zip'],
    [['.bashrc'], '/home/ann', '.bashrc.zip'],
    [['noext'], '/home/ann', 'noext.zip'],
    [['a.txt', 'b.txt'], '/home/ann/Work', 'Work.zip'],
    [['a.txt', 'b.txt'], '/', 'Archive.zip'],
    [['a.txt', 'b.txt'], 'C:\\', 'Archive.zip'],
  ])('compress %j in %s proposes %s', (names, folder, want) => {
    expect(proposedZipName(names, folder)).toBe(want);
  });

  it.each([
    ['backup', 'backup.zip'],
    ['Backup.ZIP', 'Backup.ZIP'],
    ['  old.zip ', 'old.zip'],
    ['a.tar', 'a.tar.zip'],
  ])('the answer %j is written as %s', (answer, want) => {
    expect(zipFileName(answer)).toBe(want);
  });

  it.each([
    ['logs.tar.gz', 'logs'],
    ['LOGS.TAR.BZ2', 'LOGS'],
    ['photos.zip', 'photos'],
    ['a.b.zip', 'a.b'],
    ['.tar.gz', '.tar'],
    ['plain', 'plain'],
  ])('extracting %s proposes the folder %s', (name, want) => {
    expect(archiveStem(name)).toBe(want);
  });

  it.each([
    [[], 'New folder'],
    [['New folder', 'new folder (2)'], 'New folder (3)'],
    [['NEW FOLDER'], 'New folder (2)'],
    [['New folder (2)'], 'New folder'],
  ])('with %j present a new folder is %s', (taken, want) => {
    expect(freeFolderName(taken)).toBe(want);
  });
});
