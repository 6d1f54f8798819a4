// The sidebar: quick-access places, favorites, "This PC" with the drives,
// recent folders and the footer; and the favorites list it shares with the
// path bar's star, the menus and Ctrl+1 … Ctrl+9.
import { open } from './backend/commands';
import { messageOf } from './backend/transport';
import { showError, showMenu, showToast, type MenuItem } from './dialogs';
import { el } from './dom';
import { icon, type IconName } from './icons';
import { formatSize } from './lib/format';
import { baseName, samePath } from './lib/paths';
import { driveName } from './lib/rows';
import { navigate, openDir, openTab, renderPane } from './panes';
import { frame } from './frame';
import { activePane, currentDir, hooks, otherPane, page, saveSettings, VERSION } from './state';

const PLACE_ORDER = ['home', 'desktop', 'downloads', 'documents', 'pictures', 'music', 'videos'];
const PLACE_ICONS = new Set<string>(PLACE_ORDER);
const RECENT_SHOWN = 6;
const HINTED_FAVORITES = 9;

/** A folder's label in the sidebar and notices: its name, or the whole path for a root. */
export const folderLabel = (path: string): string => baseName(path) || path;

const favorites = (): string[] => (Array.isArray(page.settings.favorites) ? page.settings.favorites : []);

export const isFavorite = (path: string): boolean => favorites().some((f) => samePath(f, path));

/** Adds a folder to the favorites, or removes it when it is one already. */
export function toggleFavorite(path: string | null = currentDir()): void {
  if (path === null || path === '') return;
  const name = folderLabel(path);
  const list = favorites();
  if (list.some((f) => samePath(f, path))) {
    page.settings.favorites = list.filter((f) => !samePath(f, path));
    showToast(`Removed ${name} from favorites`);
  } else {
    page.settings.favorites = [...list, path];
    showToast(`Added ${name} to favorites (Ctrl+${Math.min(page.settings.favorites.length, HINTED_FAVORITES)})`);
  }
  saveSettings();
  renderSidebar();
  renderPane(activePane());
}

/** Opens favorite number n (from 0) in the active pane; nothing if there is none. */
export function openFavorite(n: number): void {
  const path = favorites()[n];
  if (typeof path === 'string') void openDir(path, activePane());
}

interface Item {
  label: string;
  icon: IconName;
  path: string | null;
  extra?: HTMLElement | null;
  title?: string;
}

function sideItem(item: Item, current: string | null): HTMLElement {
  const on = item.path !== null && current !== null && samePath(item.path, current);
  const node = el(
    'button.side-item',
    {
      type: 'button',
      class: on ? 'on' : '',
      title: item.title ?? item.path ?? item.label,
      'data-drop': item.path,
      'data-path': item.path,
    },
    el('span.side-ico', { html: icon(item.icon) }),
    el('span.side-label', null, item.label),
    item.extra,
  );
  const path = item.path;
  if (path === null) {
    node.addEventListener('click', () => void navigate(activePane(), { kind: 'pc' }));
    node.addEventListener('contextmenu', (e) => e.preventDefault());
    return node;
  }
  node.addEventListener('click', () => void openDir(path, activePane()));
  node.addEventListener('pointerdown', (e) => {
    if (e.button !== 1) return;
    e.preventDefault();
    openTab(activePane(), { kind: 'dir', path });
  });
  node.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    showMenu(e.clientX, e.clientY, itemMenu(path));
  });
  return node;
}

function itemMenu(path: string): MenuItem[] {
  const items: MenuItem[] = [
    { label: 'Open', action: () => void openDir(path, activePane()) },
    { label: 'Open in new tab', action: () => openTab(activePane(), { kind: 'dir', path }) },
  ];
  const other = otherPane();
  if (other) items.push({ label: 'Open in other pane', action: () => void openDir(path, other) });
  items.push(
    { label: isFavorite(path) ? 'Remove from favorites' : 'Add to favorites', action: () => toggleFavorite(path) },
    { label: 'Open in Explorer', action: () => void open(path).catch((err) => showError(messageOf(err))) },
  );
  return items;
}

function section(title: string, items: HTMLElement[]): HTMLElement | null {
  if (items.length === 0) return null;
  return el('section.side-sec', null, el('div.side-title', null, title), items);
}

function usageBar(total: number, free: number): HTMLElement {
  const used = total > 0 ? (total - free) / total : 0;
  return el(
    'span.mini-bar',
    { class: used > 0.9 ? 'full' : '' },
    el('span', { style: `width:${Math.round(Math.max(0, Math.min(1, used)) * 100)}%` }),
  );
}

/** Redraws the sidebar. */
export function renderSidebar(): void {
  const root = frame.sidebar;
  if (!root) return;
  const current = currentDir();
  const rank = (id: string) => PLACE_ORDER.indexOf(id);
  const places = [...page.places].sort((a, b) => rank(a.id) - rank(b.id));
  const quick = places.map((p) =>
    sideItem({ label: p.label, icon: PLACE_ICONS.has(p.id) ? (p.id as IconName) : 'folder', path: p.path }, current),
  );
  const favs = favorites()
    .filter((f): f is string => typeof f === 'string')
    .map((f, i) => sideItem({ label: folderLabel(f), icon: 'starFill', path: f, extra: i < HINTED_FAVORITES ? el('span.side-key', null, `Ctrl+${i + 1}`) : null }, current));
  const pc = [
    sideItem({ label: 'This PC', icon: 'pc', path: null, title: 'This PC' }, current),
    ...page.drives.map((d) =>
      sideItem(
        {
          label: driveName(d),
          icon: d.kind === 'removable' ? 'usb' : d.kind === 'network' ? 'cloud' : 'drive',
          path: d.path,
          extra: usageBar(d.total, d.free),
        },
        current,
      ),
    ),
  ];
  // The usage bar's tooltip tells the free space; the item keeps its path.
  pc.slice(1).forEach((node, i) => {
    const d = page.drives[i];
    node.querySelector('.mini-bar')?.setAttribute('title', `${formatSize(d.free)} free of ${formatSize(d.total)}`);
  });
  const recent = (Array.isArray(page.settings.recent) ? page.settings.recent : [])
    .slice(0, RECENT_SHOWN)
    .map((p) => sideItem({ label: folderLabel(p), icon: 'clock', path: p }, current));
  const scroll = root.querySelector('.side-scroll');
  const top = scroll?.scrollTop ?? 0;
  const body = el(
    'div.side-scroll',
    null,
    section('Quick access', quick),
    section('Favorites', favs),
    section('This PC', pc),
    section('Recent', recent),
  );
  root.replaceChildren(
    body,
    el('div.side-foot', null, el('span.credit', null, 'by Quorvane'), el('span.version', null, `v${VERSION}`)),
  );
  body.scrollTop = top;
}

export function installSidebar(): void {
  hooks.renderSidebar = renderSidebar;
  hooks.toggleFavorite = (path) => toggleFavorite(path);
}
