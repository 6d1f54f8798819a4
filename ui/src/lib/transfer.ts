// The pure rules of copying and moving by clipboard and by dragging: copy or
// move on a drop, whether sources are already in a folder, and the texts of
// transfers, drags and the clipboard. Pure: no DOM, no state, no backend.

import { countNoun } from './format';
import { baseName, parentPath, samePath } from './paths';
import { sameVolume } from './volumes';

/** How far (px, straight line) the pointer moves before a press becomes a drag. */
export const DRAG_THRESHOLD = 6;

/** Whether a pointer at (x, y) has left the press at (x0, y0) far enough to start a drag. */
export function dragStarted(x0: number, y0: number, x: number, y: number): boolean {
  return Math.hypot(x - x0, y - y0) >= DRAG_THRESHOLD;
}

/**
 * Copy (true) or move (false) on a drop: Ctrl copies, Shift moves, otherwise
 * a drop across volumes copies and within one moves. Only the first source
 * decides the volume; `mounts` are the drives' mount points.
 */
export function copyOnDrop(
  keys: { ctrl: boolean; shift: boolean },
  source: string,
  dest: string,
  mounts: readonly string[],
): boolean {
  if (keys.ctrl) return true;
  return !keys.shift && !sameVolume(source, dest, mounts);
}

/** Whether every source lies directly in `dest` (a root's folder counts as empty). */
export function alreadyThere(sources: readonly string[], dest: string): boolean {
  return sources.length > 0 && sources.every((s) => samePath(parentPath(s) ?? '', dest));
}

/** <what> of a transfer: the single source's name, or "3 items". */
export function transferWhat(sources: readonly string[], locale?: string): string {
  return sources.length === 1 ? baseName(sources[0]) : countNoun(sources.length, 'item', undefined, locale);
}

/** <folder> of a transfer: the destination's name, or the destination itself when that is empty. */
export function transferFolder(dest: string): string {
  return baseName(dest) || dest;
}

/** "Copy report.txt to Photos", "Move 3 items to Photos". */
export function transferLabel(kind: 'copy' | 'move', sources: readonly string[], dest: string, locale?: string): string {
  const verb = kind === 'copy' ? 'Copy' : 'Move';
  return `${verb} ${transferWhat(sources, locale)} to ${transferFolder(dest)}`;
}

/** The floating label of a drag: "Move 3 items to Photos" over a target, else "3 items". */
export function dragLabel(copy: boolean, sources: readonly string[], dest: string | null, locale?: string): string {
  if (dest === null) return transferWhat(sources, locale);
  return transferLabel(copy ? 'copy' : 'move', sources, dest, locale);
}

/** The notice after Ctrl+C or Ctrl+X. */
export function clipboardNotice(cut: boolean, paths: readonly string[], locale?: string): string {
  return `${cut ? 'Cut' : 'Copied'} ${transferWhat(paths, locale)}. Press Ctrl+V in a folder to paste.`;
}

/** What "Copy path" writes: the paths, one per line, CR LF between them. */
export function pathsText(paths: readonly string[]): string {
  return paths.join('\r\n');
}

/** The notice after "Copy path": "Path copied" or "3 paths copied" (plain digits). */
export function pathsCopiedNotice(count: number): string {
  return count === 1 ? 'Path copied' : `${count} paths copied`;
}
