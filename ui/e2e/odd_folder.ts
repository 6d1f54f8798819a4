// A folder of names and kinds that a listing must carry exactly: odd
// characters, a name that is not UTF-8, hidden files, folders, links to a
// file and a folder, a broken link and a read-only file.
import { chmodSync, mkdirSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export function makeOddFolder(parent: string): string {
  const dir = join(parent, 'odd names');
  mkdirSync(join(dir, 'Sub Folder'), { recursive: true });
  mkdirSync(join(dir, '.hidden folder'));
  for (const name of ['plain.txt', 'Ünïcödé.TXT', 'quote"back\\slash', 'tab\there', 'line\nbreak', '.hidden', 'no_ext', 'a.b.Tar', 'trailing.', '😀 emoji.md']) {
    writeFileSync(join(dir, name), name);
  }
  // Bytes that are not UTF-8 (Latin-1 "é" and a lone continuation byte).
  writeFileSync(Buffer.concat([Buffer.from(dir + '/caf'), Buffer.from([0xe9]), Buffer.from('.TXT')]), 'latin-1');
  writeFileSync(Buffer.concat([Buffer.from(dir + '/'), Buffer.from([0x80, 0x41])]), 'stray');
  symlinkSync('plain.txt', join(dir, 'link to file'));
  symlinkSync('Sub Folder', join(dir, 'link to folder'));
  symlinkSync('missing target', join(dir, 'broken link'));
  writeFileSync(join(dir, 'read only.txt'), 'ro');
  chmodSync(join(dir, 'read only.txt'), 0o444);
  // Times far apart: one from before the others, one long after.
  utimesSync(join(dir, 'no_ext'), 1, 1);
  utimesSync(join(dir, 'a.b.Tar'), 4102444800, 4102444800);
  return dir;
}
