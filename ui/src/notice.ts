// The notice at the bottom of the window: goes away by itself, never takes
// the focus, may carry Undo or one other action.
import { el } from './dom';
import { icon } from './icons';


export interface NoticeOptions {
  error?: boolean;
  undo?: () => void;
  action?: { label: string; run: () => void };
  ms?: number;
}

export const NOTICE_MS = { undo: 8000, error: 9000, plain: 4500 } as const;

let notices: HTMLElement | null = null;

/** A notice shown: `dismiss` takes it away, `dropActions` only its buttons other than Dismiss. */
export interface Notice {
  dismiss(): void;
  dropActions(): void;
}

/** A notice at the bottom of the window that goes away by itself; never takes focus. */
export function showToast(text: string, options: NoticeOptions = {}): Notice {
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
  return { dismiss, dropActions: () => note.querySelectorAll('button.link').forEach((b) => b.remove()) };
}

/** An error notice with a message shown unchanged. */
export const showError = (text: string): void => void showToast(text, { error: true });

