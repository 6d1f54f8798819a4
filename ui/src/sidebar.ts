// The sidebar: quick-access places, favorites, "This PC" with the drives and
// the Trash, recent folders and the footer. A folder's menu lists the folder commands
// of the registry.
import { commands } from './commands/context';
import { folderLabel } from './display';
import { el } from './dom';
import { icon, type IconName } from './icons';
import { formatSize } from './lib/format';
import { samePath } from './lib/paths';
import { driveLabel } from './lib/rows';
import { showMenu, type MenuItem } from './menu';
import { subscribe } from './model/store';
import { wordsFor } from './model/words';
import { navigate, openDir, openTab } from './navigation';
import { frame } from './regions';
import { contextNow, activePane, currentDir, page, VERSION } from './state';

const trashWord = (): string => wordsFor(page.platform).trash;

const PLACE_ORDER = ['home', 'desktop', 'downloads', 'documents', 'pictures', 'music', 'videos'];
const PLACE_ICONS = new Set<string>(PLACE_ORDER);
const RECENT_SHOWN = 6;
const HINTED_FAVORITES = 9;

/** The commands of a folder's menu, in order; those that can't run now are left out. */
export const FOLDER_MENU = ['folder.open', 'folder.openInNewTab', 'folder.openInOtherPane', 'favorites.toggle', 'folder.openInFileManager'];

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
  const c = contextNow({ target: path });
  return FOLDER_MENU.filter((id) => commands.enabled(id, c)).map((id) => ({
    label: commands.label(id, c),
    action: () => void commands.run(id, contextNow({ target: path })),
  }));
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
  const favs = page.settings.favorites.map((f, i) => sideItem({ label: folderLabel(f), icon: 'starFill', path: f, extra: i < HINTED_FAVORITES ? el('span.side-key', null, `Ctrl+${i + 1}`) : null }, current));
  const pc = [
    sideItem({ label: 'This PC', icon: 'pc', path: null, title: 'This PC' }, current),
    ...page.drives.map((d) =>
      sideItem(
        {
          label: driveLabel(d),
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
  // The Trash, after the drives: it opens as a list of its own.
  const trash = el(
    'button.side-item.side-trash',
    { type: 'button', title: trashWord(), onclick: () => commands.run('trash.open', contextNow()), oncontextmenu: (e: MouseEvent) => e.preventDefault() },
    el('span.side-ico', { html: icon('trash') }),
    el('span.side-label', null, trashWord()),
  );
  pc.push(trash);
  const recent = page.settings.recent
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
  subscribe('sidebar', renderSidebar);
}
