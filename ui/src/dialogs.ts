// Modal dialogs and notices: the building blocks every dialog and message of
// the page uses. Small for now; prompts, confirmations and menus join here.
import { el } from './dom';
import { icon } from './icons';
import { page } from './state';

export interface DialogButton<T> {
  label: string;
  value: T;
  primary?: boolean;
  danger?: boolean;
}

export interface DialogOptions {
  wide?: boolean;
  full?: boolean;
  onKey?: (event: KeyboardEvent) => void;
}

export interface DialogHandle<T> {
  done: Promise<T | null>;
  close(value: T | null): void;
  root: HTMLElement;
}

/**
 * Opens a modal dialog. It resolves `done` once: with a button's value, or
 * with null when dismissed (Escape, the close button, a press on the
 * backdrop). While it is open no key press travels past it.
 */
export function showDialog<T>(
  title: string,
  body: Node,
  buttons: DialogButton<T>[],
  options: DialogOptions = {},
): DialogHandle<T> {
  const before = document.activeElement as HTMLElement | null;
  let resolve!: (v: T | null) => void;
  const done = new Promise<T | null>((r) => (resolve = r));
  let open = true;

  const close = (value: T | null): void => {
    if (!open) return;
    open = false;
    backdrop.remove();
    page.dialogs -= 1;
    document.removeEventListener('keydown', onKey, true);
    before?.focus?.();
    resolve(value);
  };

  const primary = buttons.find((b) => b.primary);
  const titleId = `dlg-${Math.random().toString(36).slice(2)}`;
  const dialog = el(
    'div.dialog',
    {
      role: 'dialog',
      'aria-modal': 'true',
      'aria-labelledby': titleId,
      class: [options.wide && 'wide', options.full && 'full'].filter(Boolean).join(' '),
    },
    !options.full &&
      el(
        'div.dlg-head',
        null,
        el('h2', { id: titleId }, title),
        el('button.icon-btn', { type: 'button', title: 'Close (Esc)', 'aria-label': 'Close', html: icon('close'), onclick: () => close(null) }),
      ),
    el('div.dlg-body', null, body),
    buttons.length > 0 &&
      el(
        'div.dlg-foot',
        null,
        buttons.map((b) =>
          el('button.btn', { type: 'button', class: [b.primary && 'primary', b.danger && 'danger'].filter(Boolean).join(' '), onclick: () => close(b.value) }, b.label),
        ),
      ),
  );
  const backdrop = el('div.backdrop', {
    onpointerdown: (e: PointerEvent) => {
      if (e.target === backdrop) close(null);
    },
  }, dialog);

  function onKey(e: KeyboardEvent): void {
    if (e.key === 'Escape') {
      e.preventDefault();
      close(null);
    } else {
      options.onKey?.(e);
      const t = e.target as HTMLElement;
      if (e.key === 'Enter' && !e.shiftKey && primary && t.tagName !== 'TEXTAREA' && t.tagName !== 'BUTTON') {
        e.preventDefault();
        close(primary.value);
      }
    }
    e.stopPropagation();
  }

  page.dialogs += 1;
  document.addEventListener('keydown', onKey, true);
  document.body.append(backdrop);
  const first = dialog.querySelector<HTMLElement>('input, textarea, select, .dlg-foot .primary');
  (first ?? dialog).focus?.();
  if (!first) dialog.tabIndex = -1;
  return { done, close, root: dialog };
}

export interface NoticeOptions {
  error?: boolean;
  undo?: () => void;
  action?: { label: string; run: () => void };
  ms?: number;
}

let notices: HTMLElement | null = null;

/** A notice at the bottom of the window that goes away by itself. */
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
    el('button.link', { type: 'button', tabIndex: -1, onclick: () => (dismiss(), run()) }, label);
  const note = el(
    'div.notice',
    { class: options.error ? 'error' : '' },
    el('span.text', null, text),
    options.undo && link('Undo', options.undo),
    options.action && link(options.action.label, options.action.run),
    el('button.icon-btn', { type: 'button', tabIndex: -1, title: 'Dismiss', 'aria-label': 'Dismiss', html: icon('close'), onclick: dismiss }),
  );
  notices.append(note);
  const ms = options.ms ?? (options.undo ? 8000 : options.error ? 9000 : 4500);
  setTimeout(dismiss, ms);
}

/** An error notice with a message shown unchanged. */
export const showError = (text: string): void => showToast(text, { error: true });
