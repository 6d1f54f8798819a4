// Dragging rows inside the page onto folders (folder and drive rows, folder
// tabs, breadcrumbs, sidebar places, a pane's list as a whole), and the drop
// targets that files dropped from other programs land on. A press arms the
// drag; it starts once the pointer has moved far enough; the release copies
// or moves through queueTransfer; Escape cancels.
import { el } from '../dom';
import { alreadyThere, copyOnDrop, dragLabel, dragStarted } from '../lib/transfer';
import { samePath } from '../lib/paths';
import { queueTransfer } from './transfer';
import { views } from '../pane_view';
import { activeTab, currentDir, page, type Pane } from '../state';

interface DragState {
  paths: string[];
  x: number;
  y: number;
  started: boolean;
  ghost: HTMLElement | null;
  target: HTMLElement | null;
}

/** The mount points of the drives: what decides whether a drop moves or copies. */
export const mountPoints = (): string[] => page.drives.map((d) => d.path);

/** The drop target under a window point (page coordinates), or null. */
export function dropTargetAt(x: number, y: number): HTMLElement | null {
  const hit = document.elementFromPoint(x, y);
  if (!(hit instanceof HTMLElement)) return null;
  const marked = hit.closest<HTMLElement>('[data-drop]');
  if (marked && (marked.dataset.drop ?? '') !== '') return marked;
  for (const [index, view] of views.entries()) {
    if (!view.el.contains(hit)) continue;
    const pane = page.panes[index];
    return pane && currentDir(activeTab(pane)) !== null ? view.listEl : null;
  }
  return null;
}

/** The folder a drop target stands for, or null. */
export function dropFolderOf(target: HTMLElement | null): string | null {
  if (target === null) return null;
  const marked = target.dataset.drop;
  if (marked !== undefined && marked !== '') return marked;
  const index = views.findIndex((v) => v.listEl === target);
  const pane = index >= 0 ? page.panes[index] : undefined;
  return pane ? currentDir(activeTab(pane)) : null;
}

// The highlight of the target under the pointer, for in-page drags and for
// drops from other programs alike.
let highlighted: HTMLElement | null = null;
export function highlight(target: HTMLElement | null): void {
  if (target === highlighted) return;
  highlighted?.classList.remove('drop-hover');
  highlighted = target;
  target?.classList.add('drop-hover');
}

let drag: DragState | null = null;

function keysOf(e: { ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }) {
  return { ctrl: e.ctrlKey || e.metaKey, shift: e.shiftKey };
}

function labelText(e: { ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }): string {
  const d = drag!;
  const dest = dropFolderOf(d.target);
  const copy = dest !== null && copyOnDrop(keysOf(e), d.paths[0], dest, mountPoints());
  return dragLabel(copy, d.paths, dest);
}

function onMove(e: PointerEvent): void {
  const d = drag;
  if (d === null) return;
  if (!d.started) {
    if (!dragStarted(d.x, d.y, e.clientX, e.clientY)) return;
    d.started = true;
    d.ghost = el('div.drag-ghost', { 'aria-hidden': 'true' });
    document.body.append(d.ghost);
    document.body.classList.add('dragging');
    page.drag = d;
  }
  d.target = dropTargetAt(e.clientX, e.clientY);
  highlight(d.target);
  d.ghost!.style.left = `${e.clientX + 14}px`;
  d.ghost!.style.top = `${e.clientY + 12}px`;
  d.ghost!.textContent = labelText(e);
}

// Ctrl and Shift change the label's verb without a movement of the pointer.
function onModifier(e: KeyboardEvent): void {
  if (e.key === 'Escape' && e.type === 'keydown') {
    endDrag();
    return;
  }
  if (drag?.ghost && (e.key === 'Control' || e.key === 'Shift' || e.key === 'Meta')) drag.ghost.textContent = labelText(e);
}

function onUp(e: PointerEvent): void {
  const d = drag;
  if (d === null) return;
  const dest = d.started ? dropFolderOf(d.target) : null;
  const started = d.started;
  endDrag();
  if (started) swallowClick();
  if (dest === null) return;
  const keys = keysOf(e);
  if (d.paths.some((p) => samePath(p, dest))) return;
  if (!keys.ctrl && d.paths.some((p) => alreadyThere([p], dest))) return;
  const copy = copyOnDrop(keys, d.paths[0], dest, mountPoints());
  void queueTransfer(copy ? 'copy' : 'move', d.paths, dest);
}

// The release that ends a drag is no click on what lies under it.
function swallowClick(): void {
  const stop = (e: Event) => {
    e.stopPropagation();
    e.preventDefault();
  };
  document.addEventListener('click', stop, { capture: true, once: true });
  setTimeout(() => document.removeEventListener('click', stop, true), 0);
}

/** Ends the drag under way without dropping: label, highlight, cursor, listeners. */
export function endDrag(): void {
  if (drag === null) return;
  drag.ghost?.remove();
  drag = null;
  page.drag = null;
  highlight(null);
  document.body.classList.remove('dragging');
  document.removeEventListener('pointermove', onMove, true);
  document.removeEventListener('pointerup', onUp, true);
  document.removeEventListener('pointercancel', cancel, true);
  document.removeEventListener('keydown', onModifier, true);
  document.removeEventListener('keyup', onModifier, true);
}

const cancel = (): void => endDrag();

/**
 * Arms a drag of the pane's selected rows after a left press (without Ctrl or
 * Shift) on a row of a folder or search tab; This PC and archives don't drag.
 */
export function armDrag(pane: Pane, paths: string[], e: PointerEvent): void {
  endDrag();
  const kind = activeTab(pane).loc.kind;
  if (e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || paths.length === 0) return;
  if (kind !== 'dir' && kind !== 'search') return;
  drag = { paths, x: e.clientX, y: e.clientY, started: false, ghost: null, target: null };
  document.addEventListener('pointermove', onMove, true);
  document.addEventListener('pointerup', onUp, true);
  document.addEventListener('pointercancel', cancel, true);
  document.addEventListener('keydown', onModifier, true);
  document.addEventListener('keyup', onModifier, true);
}
