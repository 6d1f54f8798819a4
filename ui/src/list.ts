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

// A drawn row keeps its element and the parts it refills; what it last wrote
// is remembered, so a redraw touches the DOM only where something changed.
type Shape = 'line' | 'tile' | 'drive';

interface Slot {
  shape: Shape;
  node: HTMLElement;
  // Where the name text and the cmp dot live (the row's name cell or the tile).
  nameHost: HTMLElement;
  dotHost: HTMLElement;
  nm: HTMLElement;
  ico: HTMLElement | null;
  pic: HTMLElement | null;
  sub: HTMLElement | null;
  date: HTMLElement | null;
  type: HTMLElement | null;
  size: HTMLElement | null;
  dot: HTMLElement | null;
  // Last written values.
  index: number;
  place: string;
  drop: string | null;
  title: string;
  name: string;
  subText: string | null;
  dateText: string;
  typeText: string;
  sizeText: string;
  look: string;
  status: string;
}

function shapeOf(tab: Tab, row: Row): Shape {
  return row.drive ? 'drive' : tab.view === 'grid' ? 'tile' : 'line';
}

function makeSlot(shape: Shape): Slot {
  const node = el('div', { role: 'row' });
  const nm = el(shape === 'drive' ? 'b.nm' : 'span.nm');
  const slot: Slot = {
    shape,
    node,
    nameHost: node,
    dotHost: node,
    nm,
    ico: null,
    pic: null,
    sub: null,
    date: null,
    type: null,
    size: null,
    dot: null,
    index: -1,
    place: '',
    drop: null,
    title: '',
    name: '',
    subText: null,
    dateText: '',
    typeText: '',
    sizeText: '',
    look: '',
    status: '',
  };
  if (shape === 'line') {
    slot.ico = el('span.ico');
    slot.nameHost = el('span.nm-wrap', null, nm);
    slot.dotHost = el('span.c-name', null, slot.ico, slot.nameHost);
    slot.date = el('span.c-date');
    slot.type = el('span.c-type');
    slot.size = el('span.c-size');
    node.append(slot.dotHost, slot.date, slot.type, slot.size);
  } else if (shape === 'tile') {
    slot.pic = el('span.pic');
    node.append(slot.pic, nm);
  } else {
    slot.ico = el('span.drive-icon');
    slot.nameHost = el('span.drive-body', null, nm);
    node.append(slot.ico, slot.nameHost);
  }
  return slot;
}

function setText(node: HTMLElement, text: string): void {
  // One text node per part: refilling it is cheaper than replacing it.
  const first = node.firstChild;
  if (first !== null && first === node.lastChild && first.nodeType === Node.TEXT_NODE) first.nodeValue = text;
  else node.textContent = text;
}

/** Refills a slot with a row; only what differs from its last fill is written. */
function fillSlot(slot: Slot, tab: Tab, row: Row, index: number, place: string, cls: string): void {
  const node = slot.node;
  // Read back, not remembered: a mark set from outside is wiped on redraw.
  if (node.className !== cls) node.className = cls;
  if (slot.index !== index) node.dataset.i = String((slot.index = index));
  if (slot.place !== place) node.style.cssText = slot.place = place;
  // A folder (not an archive member) takes drops of files.
  const drop = row.is_dir && row.inArchive === undefined ? row.path : null;
  if (slot.drop !== drop) {
    if (drop === null) node.removeAttribute('data-drop');
    else node.setAttribute('data-drop', drop);
    slot.drop = drop;
  }
  // An in-place rename that ended leaves its field where the name was.
  if (slot.nm.parentNode !== slot.nameHost) {
    const field = slot.nameHost.querySelector('input.rename');
    if (field) field.replaceWith(slot.nm);
    else slot.nameHost.prepend(slot.nm);
  }
  if (slot.name !== row.name) setText(slot.nm, (slot.name = row.name));
  if (slot.shape === 'drive') fillDrive(slot, row);
  else if (slot.shape === 'tile') fillTile(slot, row);
  else fillLine(slot, tab, row);
  const status = tab.cmp?.get(row.name.toLowerCase()) ?? '';
  if (slot.status !== status && slot.shape !== 'drive') {
    slot.status = status;
    slot.dot?.remove();
    slot.dot = null;
    if (status !== '') {
      slot.dot = el('span.cmp', { style: `background:${CMP_COLORS[status] ?? '#3A4A66'}`, title: status.replace('_', ' ') });
      slot.dotHost.prepend(slot.dot);
    }
  }
}

function fillLine(slot: Slot, tab: Tab, row: Row): void {
  const look = iconClassOf(row.name, row.is_dir);
  if (slot.look !== look) {
    slot.ico!.replaceChildren(iconNode(iconMarkup(look)));
    slot.look = look;
  }
  const sub = tab.loc.kind === 'search' ? (parentPath(row.path) ?? '') : null;
  if (slot.subText !== sub) {
    slot.subText = sub;
    if (sub === null) {
      slot.sub?.remove();
      slot.sub = null;
    } else {
      slot.sub ??= el('span.sub');
      setText(slot.sub, sub);
      if (slot.sub.parentNode !== slot.nameHost) slot.nameHost.append(slot.sub);
    }
  }
  const date = formatDate(row.modified);
  if (slot.dateText !== date) setText(slot.date!, (slot.dateText = date));
  const type = describeType(row.name, row.is_dir);
  if (slot.typeText !== type) setText(slot.type!, (slot.typeText = type));
  const size = sizeText(tab, row);
  if (slot.sizeText !== size) setText(slot.size!, (slot.sizeText = size));
}

function fillTile(slot: Slot, row: Row): void {
  const type = describeType(row.name, row.is_dir);
  const title = `${row.name}\n${type}${row.is_dir ? '' : ' · ' + formatSize(row.size)}`;
  if (slot.title !== title) slot.node.title = slot.title = title;
  const thumb = thumbnailable(row);
  const look = thumb ? `img:${row.path}` : iconClassOf(row.name, row.is_dir);
  if (slot.look === look) return;
  slot.look = look;
  if (thumb) {
    const img = el('img', { src: assetUrl(row.path), loading: 'lazy', decoding: 'async', draggable: 'false', alt: '' });
    img.addEventListener('error', () => img.replaceWith(el('span.big-icon', null, iconNode(iconMarkup('image')))), { once: true });
    slot.pic!.replaceChildren(img);
  } else {
    slot.pic!.replaceChildren(el('span.big-icon', null, iconNode(iconMarkup(look as ReturnType<typeof iconClassOf>))));
  }
}

function fillDrive(slot: Slot, row: Row): void {
  const { total, free, kind } = row.drive!;
  const look = `${total}|${free}|${kind}`;
  if (slot.look === look) return;
  slot.look = look;
  const used = total > 0 ? Math.round(((total - free) / total) * 100) : 0;
  const full = total > 0 && (total - free) / total > 0.9;
  slot.ico!.replaceChildren(iconNode(icon(kind === 'removable' ? 'usb' : kind === 'network' ? 'cloud' : 'drive')));
  slot.nameHost.replaceChildren(
    slot.nm,
    el('span.bar', null, el('span', { class: full ? 'full' : '', style: `width:${used}%` })),
    el('span.muted', null, `${formatSize(free)} available of ${formatSize(total)}`),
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

interface Drawn {
  slots: Slot[];
  spacerHeight: number;
  emptyKey: string;
}
const drawnOf = new WeakMap<Pane, Drawn>();

function drawnState(pane: Pane): Drawn {
  let d = drawnOf.get(pane);
  if (!d) {
    d = { slots: [], spacerHeight: -1, emptyKey: '' };
    drawnOf.set(pane, d);
  }
  return d;
}

/**
 * Draws the rows in the visible window (plus four lines each side). The row
 * elements stay and are refilled: a redraw for a scroll, a selection or a
 * focus change never detaches the element under the pointer. Layout is read
 * first and written after, and new elements go in with one insertion.
 */
export function renderList(pane: Pane): void {
  if (page.renaming) return;
  const tab = activeTab(pane);
  const d = drawnState(pane);
  // Reads.
  const m = listMetrics(pane);
  const top = pane.listEl.scrollTop;
  const height = pane.listEl.clientHeight || 600;
  // Writes.
  const lines = Math.ceil(tab.rows.length / m.perLine);
  const spacerHeight = lines * m.lineHeight + 8;
  if (d.spacerHeight !== spacerHeight) {
    pane.spacer.style.height = `${spacerHeight}px`;
    d.spacerHeight = spacerHeight;
  }
  const first = Math.max(0, Math.floor(top / m.lineHeight) - 4);
  const last = Math.min(lines, Math.ceil((top + height) / m.lineHeight) + 4);
  const begin = Math.min(first * m.perLine, tab.rows.length);
  const end = Math.min(last * m.perLine, tab.rows.length);
  const count = Math.max(0, end - begin);
  const slots = d.slots;
  // Slots of another shape (the view changed) are dropped with all after them.
  let keep = Math.min(slots.length, count);
  for (let k = 0; k < keep; k++) {
    if (slots[k].shape !== shapeOf(tab, tab.rows[begin + k])) {
      keep = k;
      break;
    }
  }
  for (let k = keep; k < slots.length; k++) slots[k].node.remove();
  slots.length = keep;
  const fresh: HTMLElement[] = [];
  for (let k = 0; k < count; k++) {
    const i = begin + k;
    const row = tab.rows[i];
    let slot = slots[k];
    if (slot === undefined) {
      slot = makeSlot(shapeOf(tab, row));
      slots.push(slot);
      fresh.push(slot.node);
    }
    const line = Math.floor(i / m.perLine);
    const col = i - line * m.perLine;
    const place = m.tiles
      ? `top:${line * m.lineHeight}px;left:${6 + col * m.tileWidth}px;width:${m.tileWidth - 8}px;height:${m.lineHeight - 8}px`
      : `top:${line * m.lineHeight}px;height:${m.lineHeight}px`;
    fillSlot(slot, tab, row, i, place, rowClasses(pane, tab, row, i) + (slot.shape === 'tile' ? ' tile' : ''));
  }
  const emptyKey = tab.rows.length === 0 && !tab.loading ? emptyKeyOf(tab) : '';
  if (d.emptyKey !== emptyKey || (emptyKey !== '' && pane.emptyEl === null)) {
    pane.emptyEl?.remove();
    pane.emptyEl = emptyKey !== '' ? emptyPanel(pane, tab) : null;
    d.emptyKey = emptyKey;
    if (pane.emptyEl) fresh.push(pane.emptyEl);
  }
  pane.drawn = slots.map((s) => s.node);
  pane.listEl.classList.toggle('grid', m.tiles);
  pane.listEl.classList.toggle('drives', tab.loc.kind === 'pc');
  if (fresh.length > 0) {
    const after = keep > 0 ? slots[keep - 1].node : null;
    if (after !== null) after.after(...fresh);
    else pane.listEl.append(...fresh);
  }
}

// What decides the empty panel's content; the same key keeps the panel.
function emptyKeyOf(tab: Tab): string {
  if (tab.error !== '') return `error:${tab.error}`;
  if (tab.loc.kind === 'search') return `search:${tab.searching}`;
  if (filtering(tab)) return 'filter';
  return 'empty';
}

/** Updates the classes of the drawn rows in place (selection or focus changed). */
export function refreshRowMarks(pane: Pane): void {
  const tab = activeTab(pane);
  for (const slot of drawnState(pane).slots) {
    const row = tab.rows[slot.index];
    if (!row) continue;
    const cls = rowClasses(pane, tab, row, slot.index) + (slot.shape === 'tile' ? ' tile' : '');
    if (slot.node.className !== cls) slot.node.className = cls;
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
