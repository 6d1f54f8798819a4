// The one maker of generated folders of the tests and the benchmarks: a
// folder of many files (and folders) with names made from their number.
// Plain JavaScript so that the benchmarks (run by node, or from a shell
// through the command line below) and the tests (TypeScript, typed by
// data_maker.d.mts) share it.
//   node ui/e2e/data_maker.mjs flat DIR FILES [DIRS]
// makes DIR with FILES empty files "file-000001.txt"… and DIRS folders
// "dir-00001"…, once: a finished folder carries ".complete" and is kept.
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const pad = (n, width) => String(n).padStart(width, '0');

/**
 * Makes `dir` (and its parents) holding `files` files named by `name(i)`
 * (i from 0) with `content`, and `dirs` folders named by `dirName(i)`.
 * Answers `dir`.
 */
export function makeFlatFolder(dir, { files, name, content = '', dirs = 0, dirName = (i) => `dir-${pad(i + 1, 5)}` }) {
  mkdirSync(dir, { recursive: true });
  for (let i = 0; i < files; i++) writeFileSync(join(dir, name(i)), content);
  for (let i = 0; i < dirs; i++) mkdirSync(join(dir, dirName(i)));
  return dir;
}

/** The benchmarks' flat folder: made once, kept while it carries ".complete". */
export function benchFlatFolder(dir, files, dirs = 0) {
  if (existsSync(join(dir, '.complete'))) return dir;
  rmSync(dir, { recursive: true, force: true });
  makeFlatFolder(dir, { files, dirs, name: (i) => `file-${pad(i + 1, 6)}.txt` });
  writeFileSync(join(dir, '.complete'), '');
  return dir;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [what, dir, files, dirs] = process.argv.slice(2);
  if (what !== 'flat' || !dir || !(Number(files) >= 0)) {
    console.error('usage: node data_maker.mjs flat DIR FILES [DIRS]');
    process.exit(2);
  }
  benchFlatFolder(dir, Number(files), Number(dirs ?? 0));
}
