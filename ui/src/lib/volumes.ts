// Which volume a path lies on, for the choice between moving and copying a
// dropped item. Pure: no DOM, no state, no backend.
//
// Windows paths: the volume is the drive letter, or the server and share of a
// share path, without regard to letter case.
//
// Forward-slash paths: the volume is the longest mount point (the drives
// answer holds them, "/" among them) that is the path itself or one of its
// parent folders. A path that no known mount point holds has no known volume
// and is on no one volume with anything: the drop then copies, which never
// removes the source. With "/" in the list every absolute path has a volume,
// so this happens only before the drives answer has arrived (an empty list)
// or for a path that is not absolute.

import { isWinPath, normalizePath } from './paths';

function windowsVolume(path: string): string {
  if (path.startsWith('\\\\')) return path.split('\\').slice(0, 4).join('\\').toLowerCase();
  return path.slice(0, 2).toLowerCase();
}

function holds(mount: string, path: string): boolean {
  if (!mount.startsWith('/')) return false;
  if (mount === '/') return path.startsWith('/');
  return path === mount || path.startsWith(mount + '/');
}

/** The longest of `mounts` that holds a forward-slash path; null when none does. */
export function mountOf(path: string, mounts: readonly string[]): string | null {
  const p = normalizePath(path);
  let best: string | null = null;
  for (const raw of mounts) {
    const m = normalizePath(raw);
    if (holds(m, p) && (best === null || m.length > best.length)) best = m;
  }
  return best;
}

/**
 * Whether two paths lie on one volume. `mounts` are the mount points of the
 * drives answer (the `path` of each drive); Windows paths don't need them.
 * A Windows path and a forward-slash path are never on one volume.
 */
export function sameVolume(a: string, b: string, mounts: readonly string[]): boolean {
  const wa = isWinPath(a);
  const wb = isWinPath(b);
  if (wa || wb) return wa && wb && windowsVolume(a) === windowsVolume(b);
  const ma = mountOf(a, mounts);
  return ma !== null && ma === mountOf(b, mounts);
}
