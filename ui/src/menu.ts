// Context menus with sub-menus, kept inside the window, closed by a press
// outside or Escape; the focus goes back where it was.
import { el } from './dom';
import { icon, type IconName } from './icons';


export type MenuItem =
  | 'sep'
  | {
      label: string;
      icon?: IconName;
      key?: string;
      checked?: boolean;
      disabled?: boolean;
      sub?: MenuItem[];
      action?: () => void;
    };

// The open menus, each marked with its nesting level (0 for a top menu).
const openMenus: HTMLElement[] = [];
// Where the focus was when the top menu opened; it goes back there when the
// menus close while the focus is inside one of them.
let focusBeforeMenu: HTMLElement | null = null;

/** Whether any menu is open (the main key handler is idle then). */
export const menuOpen = (): boolean => openMenus.length > 0;

const levelOf = (menu: HTMLElement): number => Number(menu.dataset.level);

/** Removes every open menu. */
export function closeMenus(): void {
  closeFrom(0);
}

// Removes the menus of this level and deeper.
function closeFrom(level: number): void {
  const hadFocus = openMenus.some((m) => m.contains(document.activeElement));
  for (let i = openMenus.length - 1; i >= 0; i--) {
    if (levelOf(openMenus[i]) >= level) {
      openMenus[i].remove();
      openMenus.splice(i, 1);
    }
  }
  if (level === 0 && hadFocus && focusBeforeMenu?.isConnected) focusBeforeMenu.focus({ preventScroll: true });
  if (level === 0) focusBeforeMenu = null;
}

/** Opens a menu at x, y, pulled inside the window; a top menu closes the others first. */
export function showMenu(x: number, y: number, items: MenuItem[], level = 0): HTMLElement {
  if (level === 0) {
    closeMenus();
    focusBeforeMenu = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  } else closeFrom(level);
  const menu = el('div.menu', { role: 'menu', tabIndex: -1, 'data-level': level });
  for (const item of items) {
    if (item === 'sep') {
      menu.append(el('div.menu-sep', { role: 'separator' }));
      continue;
    }
    const glyph = item.checked ? icon('check') : item.icon ? icon(item.icon) : '';
    const button = el(
      'button.menu-item',
      { type: 'button', role: 'menuitem', disabled: item.disabled === true, tabIndex: -1 },
      el('span.menu-ico', { html: glyph }),
      el('span.menu-label', null, item.label),
      el('span.menu-key', null, item.sub ? '›' : (item.key ?? '')),
    );
    if (item.checked) button.setAttribute('aria-checked', 'true');
    if (item.sub) {
      const sub = item.sub;
      button.setAttribute('aria-haspopup', 'menu');
      const openSub = (): void => {
        const r = button.getBoundingClientRect();
        showMenu(r.right - 4, r.top - 6, sub, level + 1);
      };
      button.addEventListener('pointerenter', openSub);
      button.addEventListener('click', openSub);
    } else {
      button.addEventListener('pointerenter', () => closeFrom(level + 1));
      button.addEventListener('click', () => {
        closeMenus();
        item.action?.();
      });
    }
    menu.append(button);
  }
  menu.addEventListener('keydown', (e) => onMenuKey(menu, level, e));
  menu.addEventListener('contextmenu', (e) => e.preventDefault());
  document.body.append(menu);
  openMenus.push(menu);
  const w = menu.offsetWidth;
  const h = menu.offsetHeight;
  menu.style.left = `${Math.max(4, Math.min(x, window.innerWidth - w - 6))}px`;
  menu.style.top = `${Math.max(4, Math.min(y, window.innerHeight - h - 6))}px`;
  menu.focus({ preventScroll: true });
  return menu;
}

function onMenuKey(menu: HTMLElement, level: number, e: KeyboardEvent): void {
  e.stopPropagation();
  const items = [...menu.querySelectorAll<HTMLButtonElement>('.menu-item:not(:disabled)')];
  const at = items.indexOf(document.activeElement as HTMLButtonElement);
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    if (items.length === 0) return;
    const down = e.key === 'ArrowDown';
    const next = at < 0 ? (down ? 0 : items.length - 1) : (at + (down ? 1 : -1) + items.length) % items.length;
    items[next].focus();
  } else if (e.key === 'Escape') {
    e.preventDefault();
    closeMenus();
  } else if (e.key === 'ArrowLeft' && level > 0) {
    e.preventDefault();
    closeFrom(level);
    const parent = openMenus[openMenus.length - 1];
    parent?.focus({ preventScroll: true });
  } else if (e.key !== 'Enter' && e.key !== ' ' && e.key !== 'Tab') {
    // Enter and Space on a focused item activate it as on any button.
    e.preventDefault();
  } else if (e.key === 'Tab') e.preventDefault();
}

// A press anywhere outside a menu closes every menu before anything else
// handles the press.
document.addEventListener(
  'pointerdown',
  (e) => {
    if (openMenus.length === 0) return;
    const target = e.target instanceof Element ? e.target : null;
    if (target?.closest('.menu')) return;
    closeMenus();
  },
  true,
);
