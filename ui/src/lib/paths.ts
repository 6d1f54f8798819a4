// Path functions of the page: drive paths (C:\Data), share paths
// (\\server\share\dir) and forward-slash paths (/srv/data), as text. Pure:
// no document, no state, no backend; they never throw.

/** What a tab shows. */
export type Location =
  | { kind: 'pc' }
  | { kind: 'dir'; path: string }
  | { kind: 'search'; root: string; query: string; content: string }
  | { kind: 'archive'; archive: string; inner: string };

const DRIVE_PATH = /^[A-Za-z]:([\\/].*)?$/s;
const DRIVE_ROOT = /^[A-Za-z]:\\?$/;
const BARE_DRIVE = /^[A-Za-z]:$/;
const SHARE_ROOT = /^\\\\[^\\]+\\[^\\]+\\?$/;

/** A drive path (letter and colon) or a share path (two backslashes). */
export function isWinPath(path: string): boolean {
  return /^[A-Za-z]:/.test(path) || path.startsWith('\\\\');
}

const sepOf = (path: string): string => (isWinPath(path) ? '\\' : '/');

function trimEnd(path: string, chars: string, keep: number): string {
  let end = path.length;
  while (end > keep && chars.includes(path[end - 1])) end -= 1;
  return path.slice(0, end);
}

/** The folder's separator between folder and name, unless it ends with one. */
export function joinPath(folder: string, name: string): string {
  const sep = sepOf(folder);
  return folder.endsWith(sep) || folder.endsWith('/') ? folder + name : folder + sep + name;
}

/**
 * The form of a typed or passed path: trimmed, one pair of surrounding double
 * quotes dropped, a drive path with an upper-case letter and backslashes, and
 * no trailing separators except on a root ("C:\", "/").
 */
export function normalizePath(text: string): string {
  let p = text.trim();
  if (p.length >= 2 && p.startsWith('"') && p.endsWith('"')) p = p.slice(1, -1);
  if (DRIVE_PATH.test(p)) {
    p = p[0].toUpperCase() + p.slice(1).replaceAll('/', '\\');
    if (p.length === 2) p += '\\';
  }
  if (isWinPath(p)) return p.length > 3 ? trimEnd(p, '\\', 3) : p;
  return p.length > 1 ? trimEnd(p, '/', 1) : p;
}

/**
 * A typed path with a leading "~" or "~/…" read as the home folder (given
 * as `home`; nothing changes without one). "~user" and Windows paths stay.
 */
export function expandHome(text: string, home: string | null): string {
  const p = normalizePath(text);
  if (home === null || home === '' || isWinPath(home)) return p;
  if (p === '~') return normalizePath(home);
  if (p.startsWith('~/')) return normalizePath(joinPath(normalizePath(home), p.slice(2)));
  return p;
}

/** The folder that holds a path; null at a root and for an empty path. */
export function parentPath(path: string): string | null {
  if (path === '') return null;
  if (isWinPath(path)) {
    if (DRIVE_ROOT.test(path) || SHARE_ROOT.test(path)) return null;
    const trimmed = trimEnd(path, '\\', 0);
    const cut = trimmed.lastIndexOf('\\');
    if (cut < 0) return null;
    const rest = trimmed.slice(0, cut);
    if (BARE_DRIVE.test(rest)) return rest + '\\';
    if (rest === '' || rest === '\\' || /^\\\\[^\\]*$/.test(rest)) return null;
    return rest;
  }
  if (path === '/') return null;
  const trimmed = trimEnd(path, '/', 0);
  if (trimmed === '') return null;
  const cut = trimmed.lastIndexOf('/');
  return cut <= 0 ? '/' : trimmed.slice(0, cut);
}

/** The last segment; the input itself when it has none ("/"). "C:\" gives "C:". */
export function baseName(path: string): string {
  const trimmed = trimEnd(path, '\\/', 0);
  const last = trimmed.slice(Math.max(trimmed.lastIndexOf('\\'), trimmed.lastIndexOf('/')) + 1);
  return last === '' ? path : last;
}

export interface Segment {
  label: string;
  path: string;
}

/** The breadcrumb segments of a path, root first. */
export function pathSegments(path: string): Segment[] {
  const out: Segment[] = [];
  let rest: string[];
  let sep: string;
  if (path.startsWith('\\\\')) {
    const fields = path.split('\\');
    const root = `\\\\${fields[2] ?? ''}\\${fields[3] ?? ''}`;
    out.push({ label: root, path: root + '\\' });
    rest = fields.slice(4);
    sep = '\\';
  } else if (isWinPath(path)) {
    const drive = path.slice(0, 2).toUpperCase();
    out.push({ label: drive, path: drive + '\\' });
    rest = path.slice(2).split('\\');
    sep = '\\';
  } else {
    out.push({ label: '/', path: '/' });
    rest = path.split('/');
    sep = '/';
  }
  for (const part of rest) {
    if (part === '') continue;
    const prev = trimEnd(out[out.length - 1].path, sep, 0);
    out.push({ label: part, path: prev + sep + part });
  }
  return out;
}

function volumeKey(path: string): string {
  if (path.startsWith('\\\\')) return path.split('\\').slice(0, 4).join('\\').toLowerCase();
  return path.slice(0, 2).toLowerCase();
}

/** Whether two paths lie on one volume (every forward-slash path on the same). */
export function sameVolume(a: string, b: string): boolean {
  const wa = isWinPath(a);
  const wb = isWinPath(b);
  if (wa && wb) return volumeKey(a) === volumeKey(b);
  return !wa && !wb;
}

/**
 * Whether two texts name the same path once normalized: Windows paths without
 * regard to letter case, forward-slash paths exactly (on those systems "A" and
 * "a" are two different folders).
 */
export function samePath(a: string, b: string): boolean {
  return samePathAs(b)(a);
}

/** `samePath(p, path)` for many `p`: `path` is normalized once. */
export function samePathAs(path: string): (p: string) => boolean {
  const nb = normalizePath(path);
  const lower = isWinPath(nb) ? nb.toLowerCase() : null;
  return (p) => {
    const na = normalizePath(p);
    return lower !== null && isWinPath(na) ? na.toLowerCase() === lower : na === nb;
  };
}

/** The title of a tab showing a Location. */
export function locationTitle(loc: Location): string {
  switch (loc.kind) {
    case 'pc':
      return 'This PC';
    case 'dir': {
      const trimmed = trimEnd(loc.path, '\\/', 0);
      const last = trimmed.slice(Math.max(trimmed.lastIndexOf('\\'), trimmed.lastIndexOf('/')) + 1);
      return last === '' || BARE_DRIVE.test(last) ? loc.path : last;
    }
    case 'search':
      return 'Search: ' + (loc.query !== '' ? loc.query : loc.content);
    case 'archive': {
      const name = loc.archive.split(/[\\/]/).pop() ?? loc.archive;
      return loc.inner === '' ? name : `${name} › ${loc.inner.split('/').pop()}`;
    }
  }
}

/** Two Locations that show the same thing. */
export function sameLocation(a: Location, b: Location): boolean {
  if (a.kind !== b.kind) return false;
  switch (a.kind) {
    case 'pc':
      return true;
    case 'dir':
      return samePath(a.path, (b as typeof a).path);
    case 'search': {
      const s = b as typeof a;
      return samePath(a.root, s.root) && a.query === s.query && a.content === s.content;
    }
    case 'archive': {
      const s = b as typeof a;
      return samePath(a.archive, s.archive) && a.inner === s.inner;
    }
  }
}
