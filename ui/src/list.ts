// The file list under a pane's path bar: visible rows from a tab's loaded
// rows, the column head, the virtual list, its empty states and info line,
// views, hidden files, folder sizes and in-place rename.
import { folderSize, renameMany, undo } from './backend/commands';
import { assetUrl } from './backend/api';
import { messageOf } from './backend/transport';
import { showError, showToast } from './dialogs';
import { el } from './dom';
import { icon } from './icons';
import { describeType, iconClassOf, iconMarkup, thumbnailFits } from './lib/filetypes';
import { countNoun, formatDate, formatSize } from './lib/format';
import { joinPath, parentPath } from './lib/paths';
import { chooseSort, sortEntries, type SortKey } from './lib/sort';
import { loadPane, refreshAll, renderPane } from './panes';
import { selectPath } from './selection';
import { activePane, activeTab, hooks, page, saveSettings, type Pane, type Row, type Tab, type View } from './state';

/** Recomputes the rows a tab shows: filters, then the sort order. */
export function deriveRows(tab: Tab): void {
  let rows = tab.all;
  const match = hooks.matchesFilter;
  if (match && tab.quick !== '') rows = rows.filter((r) => match(tab.quick, r.name));
  if (match && tab.filter !== '') rows = rows.filter((r) => r.is_dir || match(tab.filter, r.name));
  tab.rows = tab.loc.kind === 'pc' ? rows.slice() : sortEntries(rows, tab.sort, tab.desc, tab.sizes);
  if (tab.focus > tab.rows.length - 1) tab.focus = Math.max(0, tab.rows.length - 1);
}

// Filters narrow the rows only once the filter language is present.
const filtering = (tab: Tab): boolean => hooks.matchesFilter !== null && (tab.quick !== '' || tab.filter !== '');

export interface Metrics {
  lineHeight: number;
  tileWidth: number;
  perLine: number;
  tiles: boolean;
}

export function listMetrics(pane: Pane): Metrics {
  const zoom = page.settings.zoom;
  const tab = activeTab(pane);
  if (tab.loc.kind === 'pc') return { lineHeight: Math.round(68 * zoom), tileWidth: 0, perLine: 1, tiles: false };
  if (tab.view === 'grid') {
    const tileWidth = Math.round(156 * zoom);
    const perLine = Math.max(1, Math.floor((pane.listEl.clientWidth - 12) / tileWidth));
    return { lineHeight: Math.round(150 * zoom), tileWidth, perLine, tiles: true };
  }
  return { lineHeight: Math.round(34 * zoom), tileWidth: 0, perLine: 1, tiles: false };
}

/** Whether a row gets an image thumbnail in the grid. */
export function thumbnailable(row: Row): boolean {
  return !row.is_dir && row.inArchive === undefined && thumbnailFits(row.name, row.size);
}

const CMP_COLORS: Record<string, string> = {
  left_only: '#60A5FA',
  right_only: '#A78BFA',
  left_newer: '#2DD4BF',
  right_newer: '#F2C14E',
  different: '#F87171',
  same: '#3A4A66',
};

// Parsed icons, cloned per row: parsing markup for every drawn row costs
// more than the rest of the row.
const parsedIcons = new Map<string, Node>();
function iconNode(markup: string): Node {
  let node = parsedIcons.get(markup);
  if (!node) {
    const t = document.createElement('template');
    t.innerHTML = markup;
    node = t.content;
    parsedIcons.set(markup, node);
  }
  return node.cloneNode(true);
}

function cmpDot(tab: Tab, row: Row): HTMLElement | null {
  const status = tab.cmp?.get(row.name.toLowerCase());
  if (!status) return null;
  return el('span.cmp', { style: `background:${CMP_COLORS[status] ?? '#3A4A66'}`, title: status.replace('_', ' ') });
}

function rowClasses(pane: Pane, tab: Tab, row: Row, index: number): string {
  let c = 'row';
  if (tab.sel.has(row.path)) c += ' sel';
  if (index === tab.focus) c += ' focus';
  if (row.hidden) c += ' dim';
  if (page.clipboard?.cut && page.clipboard.paths.includes(row.path)) c += ' cut';
  if (row.drive) c += ' drive';
  void pane;
  return c;
}

function sizeText(tab: Tab, row: Row): string {
  if (!row.is_dir) return formatSize(row.size);
  const s = tab.sizes.get(row.path);
  if (s === undefined) return '';
  return s === -2 ? '…' : formatSize(s);
}

/** The element of one row, tile or drive row. */
export function renderRow(pane: Pane, tab: Tab, row: Row, index: number): HTMLElement {
  const attrs = {
    class: rowClasses(pane, tab, row, index),
    'data-i': index,
    role: 'row',
    // A folder (not an archive member) takes drops of files.
    'data-drop': row.is_dir && row.inArchive === undefined ? row.path : null,
  };
  if (row.drive) {
    const { total, free, kind } = row.drive;
    const used = total > 0 ? Math.round(((total - free) / total) * 100) : 0;
    const full = total > 0 && (total - free) / total > 0.9;
    return el(
      'div',
      attrs,
      el('span.drive-icon', null, iconNode(icon(kind === 'removable' ? 'usb' : kind === 'network' ? 'cloud' : 'drive'))),
      el(
        'span.drive-body',
        null,
        el('b.nm', null, row.name),
        el('span.bar', null, el('span', { class: full ? 'full' : '', style: `width:${used}%` })),
        el('span.muted', null, `${formatSize(free)} available of ${formatSize(total)}`),
      ),
    );
  }
  const type = describeType(row.name, row.is_dir);
  if (tab.view === 'grid') {
    let pic: HTMLElement;
    if (thumbnailable(row)) {
      const img = el('img', { src: assetUrl(row.path), loading: 'lazy', decoding: 'async', draggable: 'false', alt: '' });
      img.addEventListener('error', () => img.replaceWith(el('span.big-icon', null, iconNode(iconMarkup('image')))), { once: true });
      pic = el('span.pic', null, img);
    } else {
      pic = el('span.pic', null, el('span.big-icon', null, iconNode(iconMarkup(iconClassOf(row.name, row.is_dir)))));
    }
    return el(
      'div',
      { ...attrs, class: attrs.class + ' tile', title: `${row.name}\n${type}${row.is_dir ? '' : ' · ' + formatSize(row.size)}` },
      cmpDot(tab, row),
      pic,
      el('span.nm', null, row.name),
    );
  }
  return el(
    'div',
    attrs,
    el(
      'span.c-name',
      null,
      cmpDot(tab, row),
      el('span.ico', null, iconNode(iconMarkup(iconClassOf(row.name, row.is_dir)))),
      el('span.nm-wrap', null, el('span.nm', null, row.name), tab.loc.kind === 'search' && el('span.sub', null, parentPath(row.path) ?? '')),
    ),
    el('span.c-date', null, formatDate(row.modified)),
    el('span.c-type', null, type),
    el('span.c-size', null, sizeText(tab, row)),
  );
}

function emptyPanel(pane: Pane, tab: Tab): HTMLElement {
  if (tab.error !== '') {
    return el(
      'div.empty',
      null,
      el('span.empty-icon', { html: icon('info') }),
      el('p', null, tab.error),
      el('button.btn', { type: 'button', onclick: () => void loadPane(pane, false) }, 'Try again'),
    );
  }
  if (tab.loc.kind === 'search') {
    return el(
      'div.empty',
      null,
      el('span.empty-icon', { html: icon('search') }),
      el('p', null, tab.searching ? 'Searching…' : 'Nothing found. Try fewer letters, or a wildcard like *.pdf'),
    );
  }
  if (filtering(tab)) {
    return el(
      'div.empty',
      null,
      el('p', null, 'No files match the filter.'),
      el('button.btn', { type: 'button', onclick: () => clearFilters(pane) }, 'Clear filter'),
    );
  }
  return el(
    'div.empty',
    null,
    el('span.empty-icon', { html: icon('folderOpen') }),
    el('p', null, 'This folder is empty.'),
    el('p.muted', null, 'Drag files here, or press F7 for a new folder.'),
  );
}

function clearFilters(pane: Pane): void {
  const tab = activeTab(pane);
  tab.quick = '';
  tab.filter = '';
  if (pane === activePane()) clearTopSearch();
  deriveRows(tab);
  renderPane(pane);
}

// The top search box belongs to the frame; it registers how to empty it.
let clearTopSearch: () => void = () => {};
export function setTopSearchClearer(f: () => void): void {
  clearTopSearch = f;
}

/** Draws the rows in the visible window (plus four lines each side). */
export function renderList(pane: Pane): void {
  if (page.renaming) return;
  const tab = activeTab(pane);
  const m = listMetrics(pane);
  const lines = Math.ceil(tab.rows.length / m.perLine);
  pane.spacer.style.height = `${lines * m.lineHeight + 8}px`;
  const top = pane.listEl.scrollTop;
  const height = pane.listEl.clientHeight || 600;
  const first = Math.max(0, Math.floor(top / m.lineHeight) - 4);
  const last = Math.min(lines, Math.ceil((top + height) / m.lineHeight) + 4);
  const fresh: HTMLElement[] = [];
  for (let line = first; line < last; line++) {
    for (let col = 0; col < m.perLine; col++) {
      const i = line * m.perLine + col;
      if (i >= tab.rows.length) break;
      const node = renderRow(pane, tab, tab.rows[i], i);
      if (m.tiles) {
        node.style.cssText = `top:${line * m.lineHeight}px;left:${6 + col * m.tileWidth}px;width:${m.tileWidth - 8}px;height:${m.lineHeight - 8}px`;
      } else {
        node.style.cssText = `top:${line * m.lineHeight}px;height:${m.lineHeight}px`;
      }
      fresh.push(node);
    }
  }
  for (const node of pane.drawn) node.remove();
  pane.emptyEl?.remove();
  pane.emptyEl = tab.rows.length === 0 && !tab.loading ? emptyPanel(pane, tab) : null;
  pane.drawn = fresh;
  pane.listEl.classList.toggle('grid', m.tiles);
  pane.listEl.classList.toggle('drives', tab.loc.kind === 'pc');
  pane.listEl.append(...fresh, ...(pane.emptyEl ? [pane.emptyEl] : []));
}

/** Updates the classes of the drawn rows in place (selection or focus changed). */
export function refreshRowMarks(pane: Pane): void {
  const tab = activeTab(pane);
  for (const node of pane.drawn) {
    const i = Number(node.dataset.i);
    const row = tab.rows[i];
    if (!row) continue;
    const tile = node.classList.contains('tile');
    node.className = rowClasses(pane, tab, row, i) + (tile ? ' tile' : '');
  }
}

/** Redraws on the next animation frame, at most once per frame. */
export function scheduleList(pane: Pane): void {
  if (pane.frame !== 0) return;
  pane.frame = requestAnimationFrame(() => {
    pane.frame = 0;
    renderList(pane);
  });
}

/** Scrolls the least amount that shows the focused row. */
export function scrollToFocus(pane: Pane): void {
  const tab = activeTab(pane);
  const m = listMetrics(pane);
  const top = Math.floor(tab.focus / m.perLine) * m.lineHeight;
  const list = pane.listEl;
  if (top < list.scrollTop) list.scrollTop = top;
  else if (top + m.lineHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + m.lineHeight - list.clientHeight;
  tab.scroll = list.scrollTop;
}

const COLUMNS: [SortKey, string, string][] = [
  ['name', 'Name', 'c-name'],
  ['modified', 'Date modified', 'c-date'],
  ['type', 'Type', 'c-type'],
  ['size', 'Size', 'c-size'],
];

/** The column head of the details view; hidden for tiles and "This PC". */
export function renderHead(pane: Pane): void {
  const tab = activeTab(pane);
  const shown = tab.view === 'details' && tab.loc.kind !== 'pc';
  pane.headEl.hidden = !shown;
  if (!shown) return;
  pane.headEl.replaceChildren(
    ...COLUMNS.map(([key, label, cls]) =>
      el(
        'button',
        { type: 'button', class: `${cls}${tab.sort === key ? ' on' : ''}`, onclick: () => sortBy(pane, key) },
        label,
        tab.sort === key && el('span.arrow', null, tab.desc ? '▼' : '▲'),
      ),
    ),
  );
}

/** Choosing a column: the same one flips the direction. Not saved. */
export function sortBy(pane: Pane, key: SortKey): void {
  const tab = activeTab(pane);
  Object.assign(tab, chooseSort(tab.sort, tab.desc, key));
  deriveRows(tab);
  renderPane(pane);
}

/** The line under the list: "Loading…", nothing after an error, else the count. */
export function renderInfo(pane: Pane): void {
  const tab = activeTab(pane);
  let text = '';
  if (tab.loading) text = 'Loading…';
  else if (tab.error === '') {
    text = countNoun(tab.rows.length, 'item');
    if (filtering(tab)) text += ` (filtered from ${tab.all.length.toLocaleString()})`;
  }
  pane.infoEl.textContent = text;
}

/** The view of the active tab, also given to new tabs. */
export function setView(view: View): void {
  const pane = activePane();
  activeTab(pane).view = view;
  page.settings.view = view;
  renderPane(pane);
  hooks.renderCommandBar();
  saveSettings();
}

/** Shows or hides hidden and system files everywhere. */
export function toggleHidden(): void {
  page.settings.hidden = !page.settings.hidden;
  showToast(page.settings.hidden ? 'Showing hidden and system files' : 'Hiding hidden and system files');
  refreshAll();
  hooks.renderCommandBar();
  hooks.renderStatusBar();
  saveSettings();
}

/** Calculates folder sizes one after another; failures leave the size blank. */
export async function calcFolderSizes(rows: Row[], pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  for (const row of rows) {
    if (!row.is_dir || row.inArchive !== undefined || row.drive) continue;
    tab.sizes.set(row.path, -2);
    renderList(pane);
    try {
      const result = (await folderSize(row.path)) as { bytes?: number };
      if (typeof result.bytes === 'number') tab.sizes.set(row.path, result.bytes);
      else tab.sizes.delete(row.path);
    } catch {
      tab.sizes.delete(row.path);
    }
    renderList(pane);
    hooks.renderStatusBar();
  }
  if (tab.sort === 'size') {
    deriveRows(tab);
    renderList(pane);
  }
}

/** Renames the selected (or focused) row in place. */
export function renameInPlace(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  if (tab.loc.kind !== 'dir' && tab.loc.kind !== 'search') return;
  let targets = tab.rows.filter((r) => tab.sel.has(r.path));
  if (targets.length === 0 && tab.rows[tab.focus]) targets = [tab.rows[tab.focus]];
  if (targets.length > 1) {
    hooks.openMultiRename?.(targets);
    return;
  }
  if (targets.length === 0) return;
  const row = targets[0];
  tab.focus = tab.rows.indexOf(row);
  scrollToFocus(pane);
  renderList(pane);
  const node = pane.drawn.find((n) => Number(n.dataset.i) === tab.focus);
  const nameEl = node?.querySelector('.nm');
  if (!node || !nameEl) return;
  const input = el('input.rename', { type: 'text', value: row.name, spellcheck: false, 'aria-label': 'New name' });
  nameEl.replaceWith(input);
  page.renaming = true;
  const dot = row.name.lastIndexOf('.');
  input.focus();
  input.setSelectionRange(0, !row.is_dir && dot > 0 ? dot : row.name.length);
  let finished = false;
  const finish = async (commit: boolean): Promise<void> => {
    if (finished) return;
    finished = true;
    page.renaming = false;
    const text = input.value.trim();
    if (!commit || input.value === row.name) {
      renderList(pane);
      pane.listEl.focus();
      return;
    }
    const refusal = hooks.validateName?.(input.value) ?? null;
    if (refusal !== null) {
      showError(refusal);
      renderList(pane);
      pane.listEl.focus();
      return;
    }
    try {
      const ref = await renameMany([[row.path, text]]);
      await loadPane(pane, true);
      const parent = parentPath(row.path);
      selectPath(pane, parent !== null ? joinPath(parent, text) : text);
      showToast(`Renamed to ${text}`, ref ? { undo: () => void undoEntry(ref.id) } : {});
    } catch (err) {
      showError(messageOf(err));
      renderList(pane);
    }
    pane.listEl.focus();
  };
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') void finish(true);
    else if (e.key === 'Escape') void finish(false);
  });
  input.addEventListener('pointerdown', (e) => e.stopPropagation());
  input.addEventListener('dblclick', (e) => e.stopPropagation());
  input.addEventListener('blur', () => void finish(true));
}

async function undoEntry(id: number): Promise<void> {
  try {
    showToast(await undo(id));
  } catch (err) {
    showError(messageOf(err));
  }
  refreshAll();
}
