// The names the operation prompts propose: a ZIP file's name, the folder an
// archive is extracted into, a free "New folder" name. Pure.
import { baseName } from '../lib/paths';

/** A name without its last extension (everything from its last dot; a leading dot is no extension). */
export function withoutExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

/** An archive's name without its archive extension: "logs.tar.gz" → "logs", "a.zip" → "a". */
export function archiveStem(name: string): string {
  const stem = withoutExtension(name);
  return stem.toLowerCase().endsWith('.tar') && stem.length > 4 ? stem.slice(0, -4) : stem;
}

/**
 * The proposed ZIP name: one item's name without its last extension (folders
 * too: "photos.2024" → "photos.zip"); for several, the folder's name, or
 * "Archive" when the folder has none.
 */
export function proposedZipName(names: readonly string[], folder: string): string {
  if (names.length === 1) return `${withoutExtension(names[0])}.zip`;
  const base = baseName(folder);
  return `${base === '' || base === folder || base.endsWith(':') ? 'Archive' : base}.zip`;
}

/** The answer of the compress prompt as a file name: ".zip" added unless it is there in any case. */
export function zipFileName(answer: string): string {
  const name = answer.trim();
  return name.toLowerCase().endsWith('.zip') ? name : `${name}.zip`;
}

/** "New folder", or "New folder (n)" with the first n from 2 no name takes (letter case ignored). */
export function freeFolderName(taken: Iterable<string>, base = 'New folder'): string {
  const names = new Set([...taken].map((n) => n.toLowerCase()));
  if (!names.has(base.toLowerCase())) return base;
  for (let n = 2; ; n++) {
    const name = `${base} (${n})`;
    if (!names.has(name.toLowerCase())) return name;
  }
}
