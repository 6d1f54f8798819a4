// The preview pane: follows the active tab's focus and selection. It holds
// no state but the render token: every redraw takes the next token, and the
// file's view replaces the placeholder only when the focus has rested for
// 140 ms and no newer redraw came. With the pane off nothing is read.
import { el } from '../dom';
import { icon, LOGO } from '../icons';
import { baseName } from '../lib/paths';
import { describeType, iconClassOf, iconMarkup } from '../lib/filetypes';
import { formatSize } from '../lib/format';
import { PREVIEW_DELAY_MS, selectionSummary } from '../lib/preview';
import { calcFolderSizes } from '../display';
import { invalidate, subscribe } from '../model/store';
import { navigate, openEntry } from '../navigation';
import { frame } from '../regions';
import { visibleSelection } from '../selection';
import { activePane, activeTab, page, saveSettings, type Row } from '../state';
import { entryDetails } from './details';
import { renderView } from './render';
import { openViewer } from './viewer';

let token = 0;

/** The latest render token (for tests and the viewer). */
export const renderToken = (): number => token;

function head(row: Row): HTMLElement {
  return el(
    'div.pv-head',
    null,
    el('span.pv-icon', { html: iconMarkup(iconClassOf(row.name, row.is_dir)) }),
    el('div.pv-title', null, el('b.pv-name', { title: row.name }, row.name), el('span.pv-type', null, describeType(row.name, row.is_dir))),
  );
}

function folderBlock(row: Row): HTMLElement[] {
  const pane = activePane();
  const tab = activeTab(pane);
  const parts: HTMLElement[] = [head(row), el('span.pv-glyph', { html: icon(row.drive ? 'drive' : 'folderOpen') })];
  if (row.is_dir && !row.drive && row.inArchive === undefined) {
    const known = tab.sizes.get(row.path);
    const label = known !== undefined && known >= 0 ? `Size: ${formatSize(known)}` : 'Calculate size';
    parts.push(
      el(
        'button.btn.small.pv-size',
        { type: 'button', onclick: () => void calcFolderSizes([row], pane).then(() => invalidate('preview')) },
        label,
      ),
    );
  }
  if (row.inArchive !== undefined) {
    parts.push(entryDetailsOf([['In archive', baseName(row.inArchive) || row.inArchive], ['Size', formatSize(row.size)]]));
  } else if (row.drive) {
    parts.push(entryDetailsOf([['Free', formatSize(row.drive.free)], ['Total', formatSize(row.drive.total)]]));
  } else {
    parts.push(entryDetails(row));
  }
  return parts;
}

function entryDetailsOf(rows: [string, string][]): HTMLElement {
  return el('dl.details', null, rows.flatMap(([k, v]) => [el('dt', null, k), el('dd', null, v)]));
}

function fileBlock(row: Row, mine: number): HTMLElement[] {
  const pane = activePane();
  const body = el('div.pv-body', null, el('div.view-wait', null, '…'));
  setTimeout(() => {
    if (mine !== token || !body.isConnected) return;
    body.replaceChildren(
      renderView(row, 'auto', false, {
        onBrowseArchive: () => void navigate(pane, { kind: 'archive', archive: row.path, inner: '' }),
        onHex: () => openViewer(row, undefined, 'hex'),
      }),
    );
  }, PREVIEW_DELAY_MS);
  return [
    head(row),
    body,
    entryDetails(row),
    el(
      'div.pv-actions',
      null,
      el('button.btn.primary', { type: 'button', onclick: () => void openEntry(row, pane) }, 'Open'),
      el('button.btn', { type: 'button', onclick: () => openViewer(row) }, 'View (F3)'),
    ),
  ];
}

/** Redraws the preview pane from the active tab's focus and selection. */
export function renderPreview(): void {
  const root = frame.preview;
  if (!page.settings.preview || !root || page.panes.length === 0) return;
  const mine = ++token;
  const tab = activeTab();
  const selected = visibleSelection(tab);
  let parts: HTMLElement[];
  if (selected.length > 1) {
    const { heading, line } = selectionSummary(selected);
    parts = [el('div.pv-multi', null, el('span.pv-glyph', { html: icon('copy') }), el('h3', null, heading), el('p', null, line))];
  } else {
    const row = tab.rows[tab.focus];
    if (!row) {
      parts = [el('div.pv-empty', null, el('span.pv-logo', { html: LOGO }), el('p', null, 'Select a file to preview it here.'))];
    } else if (row.is_dir || row.drive || row.inArchive !== undefined) {
      parts = folderBlock(row);
    } else {
      parts = fileBlock(row, mine);
    }
  }
  root.replaceChildren(el('div.pv', null, parts));
}

/** Shows or hides the preview pane and saves the choice. */
export function togglePreview(): void {
  page.settings.preview = !page.settings.preview;
  token++;
  if (!page.settings.preview) frame.preview?.replaceChildren();
  invalidate('commands');
  renderPreview();
  for (const pane of page.panes) invalidate('pane', pane.index);
  saveSettings();
}

export function installPreviewPane(): void {
  subscribe('preview', renderPreview);
}
