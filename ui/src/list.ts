// The file list under a pane's path bar: the row maker of the virtual list
// (lines, tiles, drive rows), its empty states, the column head, the info
// line and the pointer on rows. Draws from the state when its regions are
// invalidated.
import { el } from './dom';
import { icon } from './icons';
import { describeType, iconClassOf, iconMarkup } from './lib/filetypes';
import { countNoun, formatCount, formatDate, formatSize } from './lib/format';
import { compareKey } from './lib/analysis';
import { isWinPath, parentPath } from './lib/paths';
import type { SortKey } from './lib/sort';
import { isFiltering } from './model/rows';
import { subscribe } from './model/store';
import { clearFilters } from './filters';
import { sortBy } from './display';
import { goUp, loadPane, openEntry, openTab } from './navigation';
import { viewOf, type PaneView } from './pane_view';
import { collapseTo, pressRow, selectedPaths } from './selection';
import { activeTab, page, type Pane, type Row, type Tab } from './state';
import { showThumb, thumbKey, thumbnailable } from './thumbnails';
import { VirtualList, type ListLayout, type RowMaker, type Slot } from './vlist';

const ROW_HEIGHT = 34;

/** The layout of a pane's list at the current zoom. */
export function listLayout(pane: Pane, listEl: HTMLElement = viewOf(pane).listEl): ListLayout {
  const zoom = page.settings.zoom;
  const tab = activeTab(pane);
  if (tab.loc.kind === 'pc') return { lineHeight: Math.round(68 * zoom), tileWidth: 0, perLine: 1 };
  if (tab.view === 'grid') {
    // As many tiles of at least 156 px as fit, widened to fill the line.
    const room = listEl.clientWidth - 12;
    const perLine = Math.max(1, Math.floor(room / Math.round(156 * zoom)));
    const tileWidth = Math.max(Math.round(156 * zoom), Math.floor(room / perLine));
    return { lineHeight: Math.round(150 * zoom), tileWidth, perLine };
  }
  return { lineHeight: Math.round(ROW_HEIGHT * zoom), tileWidth: 0, perLine: 1 };
}

/** Whether the drawn rows are still the folder left while the new one loads. */
export const showsStaleRows = (tab: Tab): boolean => tab.loading && !tab.loaded;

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

function rowClasses(tab: Tab, row: Row, index: number, shape: string): string {
  let c = 'row';
  if (tab.sel.has(row.path)) c += ' sel';
  if (index === tab.focus) c += ' focus';
  if (row.hidden) c += ' dim';
  if (row.broken_link) c += ' broken';
  if (page.clipboard?.cut && page.clipboard.paths.includes(row.path)) c += ' cut';
  if (row.drive) c += ' drive';
  if (shape === 'tile') c += ' tile';
  return c;
}

function sizeText(tab: Tab, row: Row): string {
  if (!row.is_dir) return formatSize(row.size);
  const s = tab.sizes.get(row.path);
  if (s === undefined) return '';
  return s === -2 ? '…' : formatSize(s);
}

// A drawn file row keeps its parts and what it last wrote, so a redraw
// touches the DOM only where something changed.
type Shape = 'line' | 'tile' | 'drive';

interface FileSlot extends Slot {
  shape: Shape;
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
  place: string;
  selected: boolean | null;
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

function setText(node: HTMLElement, text: string): void {
  // One text node per part: refilling it is cheaper than replacing it.
  const first = node.firstChild;
  if (first !== null && first === node.lastChild && first.nodeType === Node.TEXT_NODE) first.nodeValue = text;
  else node.textContent = text;
}

/** The row maker of one pane's file list. */
function fileRows(pane: Pane): RowMaker<Row, FileSlot> {
  return {
    shapeOf: (row) => (row.drive ? 'drive' : activeTab(pane).view === 'grid' ? 'tile' : 'line'),
    makeRow: (shape) => makeFileRow(shape as Shape),
    fillRow: (slot, row, index, place) => fillFileRow(slot, activeTab(pane), row, index, place),
  };
}

function makeFileRow(shape: Shape): FileSlot {
  const node = el('div', { role: 'row' });
  const nm = el(shape === 'drive' ? 'b.nm' : 'span.nm');
  const slot: FileSlot = {
    shape,
    node,
    index: -1,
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
    place: '',
    selected: null,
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

// The selection mark: a class for the eye, aria-selected for assistive
// technology (and for the browser tests).
function markRow(slot: FileSlot, tab: Tab, row: Row, index: number): void {
  const cls = rowClasses(tab, row, index, slot.shape);
  // Read back, not remembered: a mark set from outside is wiped on redraw.
  if (slot.node.className !== cls) slot.node.className = cls;
  const selected = tab.sel.has(row.path);
  if (slot.selected !== selected) {
    slot.node.setAttribute('aria-selected', String(selected));
    slot.selected = selected;
  }
}

/** Refills a slot with a row; only what differs from its last fill is written. */
function fillFileRow(slot: FileSlot, tab: Tab, row: Row, index: number, place: string): void {
  const node = slot.node;
  markRow(slot, tab, row, index);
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
  if (slot.name !== row.name) writeName(slot.nm, (slot.name = row.name));
  if (slot.shape === 'drive') fillDrive(slot, row);
  else if (slot.shape === 'tile') fillTile(slot, row);
  else fillLine(slot, tab, row);
  const status = (tab.kind === 'dir' ? tab.cmp?.get(compareKey(row.name, isWinPath(tab.loc.path))) : undefined) ?? '';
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

// Spaces at either end of a name would be invisible: they are drawn as
// open boxes, apart from the name's text.
const EDGE_SPACES = /^( +)|( +)$/g;

function writeName(nm: HTMLElement, name: string): void {
  if (!name.startsWith(' ') && !name.endsWith(' ')) {
    setText(nm, name);
    return;
  }
  const parts: (string | HTMLElement)[] = [];
  let last = 0;
  for (const m of name.matchAll(EDGE_SPACES)) {
    if (m.index! > last) parts.push(name.slice(last, m.index));
    parts.push(el('span.edge-space', { 'aria-hidden': 'true' }, '\u2423'.repeat(m[0].length)));
    last = m.index! + m[0].length;
  }
  if (last < name.length) parts.push(name.slice(last));
  nm.replaceChildren(...parts);
}

function fillLine(slot: FileSlot, tab: Tab, row: Row): void {
  const look = iconClassOf(row.name, row.is_dir) + (row.is_link ? ':link' : '');
  if (slot.look !== look) {
    slot.ico!.replaceChildren(iconNode(iconMarkup(iconClassOf(row.name, row.is_dir))));
    if (row.is_link) slot.ico!.append(el('span.link-badge', { title: 'Link' }, '\u2197'));
    slot.look = look;
  }
  // A search result names its folder under its name; a content search's
  // result shows the line that matched first, then the folder.
  const folder = tab.loc.kind === 'search' ? (parentPath(row.path) ?? '') : null;
  const sub = folder !== null && row.line ? `${row.line}\u0000${folder}` : folder;
  if (slot.subText !== sub) {
    slot.subText = sub;
    if (sub === null) {
      slot.sub?.remove();
      slot.sub = null;
    } else {
      slot.sub ??= el('span.sub');
      if (row.line) slot.sub.replaceChildren(el('span.hit', { title: row.line }, row.line), ` \u00b7 ${folder}`);
      else setText(slot.sub, folder!);
      if (slot.sub.parentNode !== slot.nameHost) slot.nameHost.append(slot.sub);
    }
  }
  const date = formatDate(row.modified);
  if (slot.dateText !== date) setText(slot.date!, (slot.dateText = date));
  const type = row.broken_link ? 'Broken link' : describeType(row.name, row.is_dir);
  if (slot.typeText !== type) setText(slot.type!, (slot.typeText = type));
  const size = sizeText(tab, row);
  if (slot.sizeText !== size) setText(slot.size!, (slot.sizeText = size));
}

function fillTile(slot: FileSlot, row: Row): void {
  const type = row.broken_link ? 'Broken link' : describeType(row.name, row.is_dir);
  const title = `${row.name}\n${type}${row.is_dir ? '' : ' · ' + formatSize(row.size)}`;
  if (slot.title !== title) slot.node.title = slot.title = title;
  const thumb = thumbnailable(row);
  const look = thumb ? `img:${thumbKey(row)}` : iconClassOf(row.name, row.is_dir) + (row.is_link ? ':link' : '');
  if (slot.look === look) return;
  slot.look = look;
  slot.pic!.dataset.look = look;
  if (thumb) showThumb(slot.pic!, row, look, () => el('span.big-icon', null, iconNode(iconMarkup(iconClassOf(row.name, false)))));
  else {
    slot.pic!.replaceChildren(el('span.big-icon', null, iconNode(iconMarkup(iconClassOf(row.name, row.is_dir)))));
    if (row.is_link) slot.pic!.append(el('span.link-badge', { title: 'Link' }, '\u2197'));
  }
}

function fillDrive(slot: FileSlot, row: Row): void {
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
  if (tab.kind === 'search') {
    return el(
      'div.empty',
      null,
      el('span.empty-icon', { html: icon('search') }),
      el('p', null, tab.searching ? 'Searching…' : 'Nothing found. Try fewer letters, or a wildcard like *.pdf'),
    );
  }
  if (isFiltering(tab)) {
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

// What decides the empty panel's content; the same key keeps the panel.
function emptyKeyOf(tab: Tab): string {
  if (tab.error !== '') return `error:${tab.error}`;
  if (tab.kind === 'search') return `search:${tab.searching}`;
  if (isFiltering(tab)) return 'filter';
  return 'empty';
}

const lists = new WeakMap<PaneView, VirtualList<Row, FileSlot>>();

function listOf(pane: Pane): VirtualList<Row, FileSlot> {
  const view = viewOf(pane);
  let list = lists.get(view);
  if (!list) {
    list = new VirtualList(view.listEl, view.spacer, fileRows(pane));
    lists.set(view, list);
  }
  return list;
}

/** Draws a pane's rows: applies a pending scroll, then the visible window. */
export function renderList(pane: Pane): void {
  if (page.renaming) return;
  const view = viewOf(pane);
  const tab = activeTab(pane);
  const list = listOf(pane);
  const layout = listLayout(pane);
  pane.geometry = {
    perLine: layout.perLine,
    pageLines: Math.floor(view.listEl.clientHeight / layout.lineHeight),
    tiles: layout.tileWidth > 0,
  };
  if (pane.scrollTo === 'focus') tab.scroll = list.reveal(tab.focus, layout);
  else if (pane.scrollTo !== null) view.listEl.scrollTop = pane.scrollTo;
  pane.scrollTo = null;
  const extra: HTMLElement[] = [];
  const emptyKey = tab.rows.length === 0 && !tab.loading ? emptyKeyOf(tab) : '';
  if (view.emptyKey !== emptyKey || (emptyKey !== '' && view.emptyEl === null)) {
    view.emptyEl?.remove();
    view.emptyEl = emptyKey !== '' ? emptyPanel(pane, tab) : null;
    view.emptyKey = emptyKey;
    if (view.emptyEl) extra.push(view.emptyEl);
  }
  list.render(tab.rows, layout, extra);
  view.listEl.classList.toggle('grid', layout.tileWidth > 0);
  view.listEl.classList.toggle('drives', tab.loc.kind === 'pc');
  view.listEl.classList.toggle('stale', showsStaleRows(tab));
}

/** Updates the marks of the drawn rows in place (selection or focus changed). */
export function refreshRowMarks(pane: Pane): void {
  const tab = activeTab(pane);
  for (const slot of listOf(pane).slots) {
    const row = tab.rows[slot.index];
    if (row) markRow(slot, tab, row, slot.index);
  }
}

/** Redraws on the next animation frame, at most once per frame. */
export function scheduleList(pane: Pane): void {
  const view = viewOf(pane);
  if (view.frame !== 0) return;
  view.frame = requestAnimationFrame(() => {
    view.frame = 0;
    renderList(pane);
  });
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
  const head = viewOf(pane).headEl;
  const shown = tab.view === 'details' && tab.loc.kind !== 'pc';
  head.hidden = !shown;
  if (!shown) return;
  head.replaceChildren(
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

/** The line under the list: "Loading…", nothing after an error, else the count. */
export function renderInfo(pane: Pane): void {
  const tab = activeTab(pane);
  let text = '';
  if (tab.loading) text = 'Loading…';
  else if (tab.error === '') {
    text = countNoun(tab.rows.length, 'item');
    if (isFiltering(tab)) text += ` (filtered from ${formatCount(tab.all.length)})`;
  }
  const view = viewOf(pane);
  view.infoEl.textContent = text;
  view.listEl.setAttribute('aria-busy', String(tab.loading));
}

// ---------------------------------------------------------------------------
// The pointer on a list

const DRAG_THRESHOLD_PX = 6;
// List widths (at zoom 1) below which the type, then the date column go.
const NARROW_LIST_PX = 620;
const TIGHT_LIST_PX = 380;
// Two panes show no type column: the date goes only when the name would
// have less than 100 px beside a date of 146 px and a size of 74 px.
const TIGHT_DUAL_LIST_PX = 26 + 100 + 146 + 74;

// The drag of rows, handed in by the file operations when they start: they
// build on this module, so this module can't import them.
type DragArmer = (pane: Pane, paths: string[], press: PointerEvent) => void;
let armDrag: DragArmer | null = null;

export function setDragArmer(armer: DragArmer): void {
  armDrag = armer;
}

function rowIndexOf(e: Event): number | null {
  const node = (e.target as HTMLElement).closest<HTMLElement>('.row');
  return node ? Number(node.dataset.i) : null;
}

/** Wires a pane's list: presses, double clicks, middle clicks, scrolling. */
export function attachList(pane: Pane): void {
  const list = viewOf(pane).listEl;
  list.addEventListener('scroll', () => {
    activeTab(pane).scroll = list.scrollTop;
    scheduleList(pane);
  });
  new ResizeObserver(() => {
    // The head leaves room for the list's scroll bar, so columns line up.
    const view = viewOf(pane);
    view.headEl.style.setProperty('--scrollbar', `${list.offsetWidth - list.clientWidth}px`);
    // Narrow panes (small windows, two panes, large zoom) drop the type and
    // then the date column, so the name and size stay whole.
    const width = list.clientWidth / page.settings.zoom;
    view.el.classList.toggle('cols-narrow', width < NARROW_LIST_PX);
    view.el.classList.toggle('cols-tight', width < (page.settings.dual ? TIGHT_DUAL_LIST_PX : TIGHT_LIST_PX));
    scheduleList(pane);
  }).observe(list);
  list.addEventListener('pointerdown', (e) => {
    // The rows of the folder left take no press until the new ones arrive.
    if (showsStaleRows(activeTab(pane))) {
      list.focus({ preventScroll: true });
      return;
    }
    const index = rowIndexOf(e);
    const row = index === null ? undefined : activeTab(pane).rows[index];
    if (e.button === 1 && row && row.is_dir && row.inArchive === undefined) {
      e.preventDefault();
      void openTab(pane, { kind: 'dir', path: row.path });
      return;
    }
    if (page.renaming) return;
    list.focus({ preventScroll: true });
    const press = { button: e.button, ctrl: e.ctrlKey || e.metaKey, shift: e.shiftKey };
    if (pressRow(pane, index ?? -1, press) && row) collapseOnRelease(pane, row.path, e);
    // A left press on a row arms a drag of the selection as the press left it.
    if (row && e.button === 0) armDrag?.(pane, selectedPaths(pane), e);
  });
  // A name cut short by its column shows the whole name as its tooltip.
  list.addEventListener('mouseover', (e) => {
    const nm = (e.target as HTMLElement).closest<HTMLElement>('.nm');
    const index = rowIndexOf(e);
    const row = index === null ? undefined : activeTab(pane).rows[index];
    if (!nm || !row) return;
    const cut = nm.scrollWidth > nm.clientWidth || nm.scrollHeight > nm.clientHeight + 1;
    const title = cut ? row.name : '';
    if (nm.title !== title) nm.title = title;
  });
  list.addEventListener('dblclick', (e) => {
    const index = rowIndexOf(e);
    const tab = activeTab(pane);
    if (showsStaleRows(tab)) return;
    if (index !== null && tab.rows[index]) void openEntry(tab.rows[index], pane);
    else if (index === null && page.settings.advanced) goUp(pane);
  });
}

// A press on one row of a multi-selection that ends without a drag selects
// that row alone.
function collapseOnRelease(pane: Pane, path: string, down: PointerEvent): void {
  const tab = activeTab(pane);
  let moved = false;
  const onMove = (e: PointerEvent): void => {
    if (Math.hypot(e.clientX - down.clientX, e.clientY - down.clientY) >= DRAG_THRESHOLD_PX) moved = true;
  };
  const onUp = (): void => {
    document.removeEventListener('pointermove', onMove, true);
    document.removeEventListener('pointerup', onUp, true);
    document.removeEventListener('pointercancel', onUp, true);
    if (moved || page.drag !== null || activeTab(pane) !== tab) return;
    collapseTo(pane, path);
  };
  document.addEventListener('pointermove', onMove, true);
  document.addEventListener('pointerup', onUp, true);
  document.addEventListener('pointercancel', onUp, true);
}

/** Subscribes the list's drawing to its regions. */
export function installList(): void {
  subscribe('list', (i) => {
    const pane = page.panes[i ?? page.active];
    if (!pane) return;
    renderList(pane);
    renderInfo(pane);
  });
  subscribe('marks', (i) => {
    const pane = page.panes[i ?? page.active];
    if (pane) refreshRowMarks(pane);
  });
}

/** Scrolls the focused row into view, draws the list and answers the row's element. */
export function revealFocus(pane: Pane): HTMLElement | null {
  pane.scrollTo = 'focus';
  renderList(pane);
  return listOf(pane).slotAt(activeTab(pane).focus)?.node ?? null;
}
