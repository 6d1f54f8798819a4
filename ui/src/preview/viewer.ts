// The viewer: a full-window dialog showing one file at a time in a mode
// ("View", "Text", "Hex"), stepping through the other files of the list with
// the mode kept.
import { open } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { icon } from '../icons';
import { stepIndex, viewerFiles, viewerSubtitle } from '../lib/preview';
import { navigate } from '../navigation';
import { showError } from '../notice';
import { activePane, activeTab, type Row } from '../state';
import { openEditor } from './editor';
import { renderView, type ViewMode } from './render';

const MODES: [ViewMode, string][] = [
  ['auto', 'View'],
  ['text', 'Text'],
  ['hex', 'Hex'],
];

// Key presses inside these are theirs.
const ownKeys = (t: EventTarget | null): boolean =>
  t instanceof HTMLElement && (['VIDEO', 'AUDIO', 'INPUT', 'TEXTAREA', 'SELECT'].includes(t.tagName) || t.isContentEditable);

/** Opens the viewer on `entry`, stepping through `list` (the active tab's rows by default). */
export function openViewer(entry: Row, list: readonly Row[] = activeTab().rows, mode: ViewMode = 'auto'): void {
  const { files, index: start } = viewerFiles(entry, list, (e) => e.inArchive !== undefined);
  let index = start;
  let current: ViewMode = mode;
  const title = el('div.viewer-title');
  const modeButtons = MODES.map(([m, label]) =>
    el('button.btn.small.mode', { type: 'button', 'data-mode': m, onclick: () => setMode(m) }, label),
  );
  const stage = el('div.viewer-stage');
  const file = (): Row => files[index];
  const step = (delta: 1 | -1): void => {
    const next = stepIndex(index, delta, files.length);
    if (next === index) return;
    index = next;
    draw();
  };
  const edit = (): void => {
    const target = file();
    handle.close(null);
    void openEditor(target);
  };
  const bar = el(
    'div.viewer-bar',
    null,
    el('button.icon-btn', { type: 'button', title: 'Previous (←)', 'aria-label': 'Previous', html: icon('back'), onclick: () => step(-1) }),
    el('button.icon-btn', { type: 'button', title: 'Next (→)', 'aria-label': 'Next', html: icon('fwd'), onclick: () => step(1) }),
    title,
    el('span.viewer-modes', { role: 'group', 'aria-label': 'Mode' }, modeButtons),
    el('button.btn.small', { type: 'button', onclick: () => void open(file().path).catch((err) => showError(messageOf(err))) }, 'Open in app'),
    el('button.btn.small', { type: 'button', onclick: edit }, 'Edit (F4)'),
    el('button.icon-btn', { type: 'button', title: 'Close (Esc)', 'aria-label': 'Close', html: icon('close'), onclick: () => handle.close(null) }),
  );
  function setMode(m: ViewMode): void {
    current = m;
    draw();
  }
  function draw(): void {
    const f = file();
    title.replaceChildren(el('b', null, f.name), el('span.dim', null, viewerSubtitle(f, index, files.length)));
    for (const b of modeButtons) {
      const on = b.dataset.mode === current;
      b.classList.toggle('on', on);
      b.setAttribute('aria-pressed', String(on));
    }
    stage.replaceChildren(
      renderView(f, current, true, {
        onHex: () => setMode('hex'),
        onBrowseArchive: () => {
          handle.close(null);
          void navigate(activePane(), { kind: 'archive', archive: f.path, inner: '' });
        },
      }),
    );
  }
  const onKey = (e: KeyboardEvent): void => {
    if (ownKeys(e.target) || e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.key === 'ArrowRight' || e.key === 'PageDown') step(1);
    else if (e.key === 'ArrowLeft' || e.key === 'PageUp') step(-1);
    else if (e.key === 'F3') handle.close(null);
    else if (e.key === 'F4') edit();
    else return;
    e.preventDefault();
  };
  const handle = showDialog<null>('Viewer', el('div.viewer', null, bar, stage), [], { full: true, onKey });
  handle.root.classList.add('viewer-dialog');
  draw();
}
