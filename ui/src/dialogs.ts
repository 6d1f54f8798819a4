// The building blocks of every secondary interaction of the page: the modal
// dialog, the one-line prompt, the confirmation, the notice at the bottom of
// the window, and context menus with sub-menus.
import { el } from './dom';
import { icon, type IconName } from './icons';
import { validateName } from './lib/names';
import { hooks, page } from './state';

export { validateName };
hooks.validateName = validateName;

// ---------------------------------------------------------------------------
// Dialogs

export interface DialogButton<T> {
  label: string;
  value: T;
  primary?: boolean;
  danger?: boolean;
}

export interface DialogOptions {
  wide?: boolean;
  full?: boolean;
  /** Sees every key press while the dialog is open, before Enter is handled. */
  onKey?: (event: KeyboardEvent) => void;
}

export interface DialogHandle<T> {
  done: Promise<T | null>;
  close(value: T | null): void;
  root: HTMLElement;
}

// What a dialog focuses first: in document order, the first text field or
// check box, text area, drop-down list or primary button.
// The key handlers of the open dialogs; only the newest one sees key presses.
const dialogKeys: ((e: KeyboardEvent) => void)[] = [];
document.addEventListener(
  'keydown',
  (e) => {
    const top = dialogKeys[dialogKeys.length - 1];
    if (top) top(e);
  },
  true,
);

const FIRST_FOCUS = [
  'input:not([type=hidden]):not([type=button]):not([type=submit]):not([type=reset]):not([type=radio]):not([type=range]):not([type=file]):not(:disabled)',
  'textarea:not(:disabled)',
  'select:not(:disabled)',
  '.dlg-foot .btn.primary',
].join(', ');

/**
 * Opens a modal dialog. It resolves `done` once: with a button's value, or
 * with null when dismissed (Escape, the close button, a press on the
 * backdrop). While it is open no key press travels past it, and on closing
 * the focus goes back to where it was.
 */
export function showDialog<T>(
  title: string,
  body: Node,
  buttons: DialogButton<T>[],
  options: DialogOptions = {},
): DialogHandle<T> {
  const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  let resolve!: (v: T | null) => void;
  const done = new Promise<T | null>((r) => (resolve = r));
  let open = true;

  const close = (value: T | null): void => {
    if (!open) return;
    open = false;
    backdrop.remove();
    page.dialogs -= 1;
    dialogKeys.splice(dialogKeys.indexOf(onKey), 1);
    if (before?.isConnected) before.focus({ preventScroll: true });
    resolve(value);
  };

  const primary = buttons.find((b) => b.primary);
  const titleId = `dlg-${Math.random().toString(36).slice(2)}`;
  const dialog = el(
    'div.dialog',
    {
      role: 'dialog',
      'aria-modal': 'true',
      'aria-labelledby': options.full ? null : titleId,
      'aria-label': options.full ? title : null,
      tabIndex: -1,
      class: [options.wide && 'wide', options.full && 'full'].filter(Boolean).join(' '),
    },
    !options.full &&
      el(
        'div.dlg-head',
        null,
        el('h2', { id: titleId }, title),
        el('button.icon-btn.dlg-close', { type: 'button', title: 'Close (Esc)', 'aria-label': 'Close', html: icon('close'), onclick: () => close(null) }),
      ),
    el('div.dlg-body', null, body),
    buttons.length > 0 &&
      el(
        'div.dlg-foot',
        null,
        buttons.map((b) =>
          el(
            'button.btn',
            { type: 'button', class: [b.primary && 'primary', b.danger && 'danger'].filter(Boolean).join(' '), onclick: () => close(b.value) },
            b.label,
          ),
        ),
      ),
  );
  const backdrop = el(
    'div.backdrop',
    {
      onpointerdown: (e: PointerEvent) => {
        if (e.target !== backdrop) return;
        // No focus change from this press: the focus goes back where it was.
        e.preventDefault();
        close(null);
      },
    },
    dialog,
  );

  function onKey(e: KeyboardEvent): void {
    if (e.key === 'Escape') {
      e.preventDefault();
      close(null);
    } else {
      options.onKey?.(e);
      const t = e.target instanceof HTMLElement ? e.target : null;
      const typedWhere = t?.tagName ?? '';
      if (open && e.key === 'Enter' && !e.shiftKey && primary && typedWhere !== 'TEXTAREA' && typedWhere !== 'BUTTON' && !e.defaultPrevented) {
        e.preventDefault();
        close(primary.value);
      }
    }
    // Nothing else in the page reacts; the focused field still gets its typing.
    e.stopImmediatePropagation();
  }

  page.dialogs += 1;
  dialogKeys.push(onKey);
  document.body.append(backdrop);
  const first = dialog.querySelector<HTMLElement>(FIRST_FOCUS);
  (first ?? dialog).focus({ preventScroll: true });
  return { done, close, root: dialog };
}

export interface PromptOptions {
  ok?: string;
  validate?: (text: string) => string | null;
  selectStem?: boolean;
}

/** A one-line text prompt; the typed text (untrimmed), or null. */
export async function promptText(title: string, label: string, initial = '', options: PromptOptions = {}): Promise<string | null> {
  const input = el('input.field', { type: 'text', value: initial, spellcheck: false, 'aria-label': label });
  const error = el('div.field-error', { 'aria-live': 'polite' });
  input.addEventListener('input', () => {
    error.textContent = options.validate?.(input.value) ?? '';
  });
  const body = el('div.prompt', null, el('label.field-label', null, label), input, error);
  const handle = showDialog<'ok'>(title, body, [
    { label: 'Cancel', value: null as unknown as 'ok' },
    { label: options.ok ?? 'OK', value: 'ok', primary: true },
  ]);
  const dot = initial.lastIndexOf('.');
  input.setSelectionRange(0, options.selectStem && dot > 0 ? dot : initial.length);
  const choice = await handle.done;
  if (choice !== 'ok') return null;
  const refusal = options.validate?.(input.value) ?? null;
  if (refusal !== null) {
    showError(refusal);
    return null;
  }
  return input.value;
}

/** A yes-or-no question; true only when the confirm button (or Enter) closed it. */
export async function confirmDialog(title: string, text: string, confirm = 'OK', danger = false): Promise<boolean> {
  const choice = await showDialog<boolean>(title, el('p', null, text), [
    { label: 'Cancel', value: false },
    { label: confirm, value: true, primary: true, danger },
  ]).done;
  return choice === true;
}

// ---------------------------------------------------------------------------
// Notices

export interface NoticeOptions {
  error?: boolean;
  undo?: () => void;
  action?: { label: string; run: () => void };
  ms?: number;
}

export const NOTICE_MS = { undo: 8000, error: 9000, plain: 4500 } as const;

let notices: HTMLElement | null = null;

/** A notice at the bottom of the window that goes away by itself; never takes focus. */
export function showToast(text: string, options: NoticeOptions = {}): void {
  if (!notices || !notices.isConnected) {
    notices = el('div.notices', { role: 'status', 'aria-live': 'polite' });
    document.body.append(notices);
  }
  let gone = false;
  const dismiss = (): void => {
    if (gone) return;
    gone = true;
    note.classList.add('leaving');
    setTimeout(() => note.remove(), 200);
  };
  const link = (label: string, run: () => void) =>
    el(
      'button.link',
      {
        type: 'button',
        tabIndex: -1,
        onmousedown: (e: MouseEvent) => e.preventDefault(),
        onclick: () => {
          dismiss();
          run();
        },
      },
      label,
    );
  const note = el(
    'div.notice',
    { class: options.error ? 'error' : '' },
    el('span.text', null, text),
    options.undo && link('Undo', options.undo),
    options.action && link(options.action.label, options.action.run),
    el('button.icon-btn', {
      type: 'button',
      tabIndex: -1,
      title: 'Dismiss',
      'aria-label': 'Dismiss',
      html: icon('close'),
      onmousedown: (e: MouseEvent) => e.preventDefault(),
      onclick: dismiss,
    }),
  );
  notices.append(note);
  const ms = options.ms ?? (options.undo ? NOTICE_MS.undo : options.error ? NOTICE_MS.error : NOTICE_MS.plain);
  setTimeout(dismiss, ms);
}

/** An error notice with a message shown unchanged. */
export const showError = (text: string): void => showToast(text, { error: true });

// ---------------------------------------------------------------------------
// Menus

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
