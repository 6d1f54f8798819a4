// Completion of a typed folder path: which folder is being typed into and
// what of the name is typed, the folders that fit, and how far Tab can
// complete. Pure.
import { isWinPath } from './paths';

/** A typed path cut at its last separator: the folder to list and the typed start of a name. */
export function completionParts(text: string): { folder: string; prefix: string } | null {
  const win = isWinPath(text);
  const cut = Math.max(text.lastIndexOf('/'), win ? text.lastIndexOf('\\') : -1);
  if (cut < 0) return null;
  return { folder: text.slice(0, cut + 1), prefix: text.slice(cut + 1) };
}

/** The names that start with the prefix: exactly on POSIX, in any letter case on Windows. */
export function matchingNames(names: readonly string[], prefix: string, win: boolean): string[] {
  const fold = (s: string) => (win ? s.toLowerCase() : s);
  const start = fold(prefix);
  return names.filter((n) => fold(n).startsWith(start)).sort((a, b) => (fold(a) < fold(b) ? -1 : fold(a) > fold(b) ? 1 : 0));
}

/**
 * What Tab makes of the typed text: the one match whole with a separator
 * after it, else the longest start all matches share (as the first match
 * writes it); null when that adds nothing.
 */
export function tabCompletion(text: string, matches: readonly string[], win: boolean): string | null {
  const parts = completionParts(text);
  if (!parts || matches.length === 0) return null;
  const sep = win ? '\\' : '/';
  if (matches.length === 1) return parts.folder + matches[0] + sep;
  const fold = (s: string) => (win ? s.toLowerCase() : s);
  let common = matches[0];
  for (const m of matches.slice(1)) {
    let i = 0;
    while (i < common.length && i < m.length && fold(common[i]) === fold(m[i])) i += 1;
    common = common.slice(0, i);
  }
  return common.length > parts.prefix.length ? parts.folder + common : null;
}
