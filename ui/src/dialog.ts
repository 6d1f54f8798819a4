// The modal dialog, the one-line prompt and the confirmation. Each returns a
// promise of the answer, or of null when dismissed.
import { el } from './dom';
import { icon } from './icons';
import { showError } from './notice';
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
  /** Sees every key press while the dialog is open, before Enter is handled. */
  onKey?: (event: KeyboardEvent) => void;
  /**
   * Called instead of closing when the user dismisses the dialog (Escape,
   * the close button, a press on the backdrop): its owner decides whether
   * and how it closes (an editor with unsaved changes asks first).
   */
  onDismiss?: () => void;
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

  const dismiss = (): void => (options.onDismiss ? options.onDismiss() : close(null));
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
        el('button.icon-btn.dlg-close', { type: 'button', title: 'Close (Esc)', 'aria-label': 'Close', html: icon('close'), onclick: dismiss }),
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
        dismiss();
      },
    },
    dialog,
  );

  function onKey(e: KeyboardEvent): void {
    if (e.key === 'Escape') {
      e.preventDefault();
      dismiss();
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

