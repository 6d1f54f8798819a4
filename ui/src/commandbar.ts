// The command bar under the top bar (file commands, the Advanced tools, the
// view and visibility switches) and the command line of Advanced mode.
import { runCommand, terminal } from './backend/commands';
import { messageOf } from './backend/transport';
import { showError } from './dialogs';
import { el } from './dom';
import { frame } from './frame';
import { icon, type IconName } from './icons';
import { renameInPlace, setView, toggleHidden } from './list';
import { renderPane, setDual } from './panes';
import { focusedEntry, selectedEntries } from './selection';
import { activePane, activeTab, currentDir, hooks, page, saveSettings } from './state';

interface Command {
  icon: IconName;
  label: string;
  title: string;
  /** The action, or null while the feature is not part of the page. */
  run: (() => void) | null;
  advanced?: boolean;
  on?: boolean;
}

function commands(): Command[] {
  const h = hooks;
  const dir = currentDir();
  return [
    { icon: 'newFolder', label: 'New folder', title: 'New folder (F7)', run: h.newFolder },
    { icon: 'copy', label: 'Copy to', title: 'Copy to… (F5)', run: h.transferSelection && (() => h.transferSelection!(false)) },
    { icon: 'swap', label: 'Move to', title: 'Move to… (F6)', run: h.transferSelection && (() => h.transferSelection!(true)) },
    { icon: 'rename', label: 'Rename', title: 'Rename (F2)', run: () => renameInPlace(activePane()) },
    { icon: 'trash', label: 'Delete', title: 'Delete to Recycle Bin (Del)', run: h.deleteSelection && (() => h.deleteSelection!(false)) },
    { icon: 'zip', label: 'Compress', title: 'Compress to ZIP', run: h.compressSelection },
    { icon: 'split', label: 'Dual pane', title: 'Dual pane (F9)', run: () => setDual(!page.settings.dual), advanced: true, on: page.settings.dual },
    { icon: 'compare', label: 'Compare', title: 'Compare and sync the two panes', run: h.showCompare, advanced: true },
    {
      icon: 'sliders',
      label: 'Multi-rename',
      title: 'Rename many files (Ctrl+M)',
      run: h.openMultiRename && (() => h.openMultiRename!(selectedEntries())),
      advanced: true,
    },
    {
      icon: 'hash',
      label: 'Checksums',
      title: 'MD5 / SHA checksums',
      run:
        h.showChecksums &&
        (() => {
          const row = focusedEntry();
          if (row) h.showChecksums!(row);
        }),
      advanced: true,
    },
    {
      icon: 'terminal',
      label: 'Terminal',
      title: 'Open a terminal here (Ctrl+Shift+T)',
      run: dir === null ? null : () => void terminal(dir).catch((err) => showError(messageOf(err))),
      advanced: true,
    },
  ];
}

function switchButton(name: IconName, title: string, on: boolean, run: () => void, cls = ''): HTMLElement {
  return el('button.icon-btn.switch', {
    type: 'button',
    class: [cls, on && 'on'].filter(Boolean).join(' '),
    title,
    'aria-label': title.replace(/ \(.*\)$/, ''),
    'aria-pressed': String(on),
    html: icon(name),
    onclick: run,
  });
}

/** Redraws the command bar for the active tab and the current mode. */
export function renderCommandBar(): void {
  const bar = frame.commandBar;
  if (!bar) return;
  const items: HTMLElement[] = [];
  for (const c of commands()) {
    if (c.advanced && !items.some((n) => n.classList.contains('cmd-sep'))) items.push(el('span.cmd-sep.adv', { 'aria-hidden': 'true' }));
    const run = c.run;
    items.push(
      el(
        'button.cmd',
        {
          type: 'button',
          class: [c.advanced && 'adv', c.on && 'on'].filter(Boolean).join(' '),
          title: c.title,
          disabled: run === null,
          onclick: run ?? undefined,
        },
        el('span.cmd-ico', { html: icon(c.icon) }),
        el('span.cmd-label', null, c.label),
      ),
    );
  }
  const tab = activeTab();
  const hidden = page.settings.hidden;
  bar.replaceChildren(
    ...items,
    el('span.cmd-gap'),
    el(
      'span.view-switch',
      { role: 'group', 'aria-label': 'View' },
      switchButton('list', 'Details', tab.view === 'details', () => setView('details')),
      switchButton('grid', 'Thumbnails', tab.view === 'grid', () => setView('grid')),
    ),
    switchButton(hidden ? 'eye' : 'eyeOff', 'Show hidden files (Ctrl+H)', hidden, () => toggleHidden(), 'hidden-btn'),
    switchButton('preview', 'Preview pane (Alt+P)', page.settings.preview, () => togglePreview(), 'preview-btn'),
  );
}

/** Shows or hides the preview pane and remembers the choice. */
export function togglePreview(): void {
  page.settings.preview = !page.settings.preview;
  if (frame.preview) frame.preview.hidden = !page.settings.preview;
  hooks.renderPreview();
  renderCommandBar();
  for (const pane of page.panes) renderPane(pane);
  saveSettings();
}

// ---------------------------------------------------------------------------
// Command line

let promptEl: HTMLElement | null = null;
let fieldEl: HTMLInputElement | null = null;

function buildCommandLine(root: HTMLElement): void {
  promptEl = el('span.cmd-prompt');
  fieldEl = el('input.cmd-field', {
    type: 'text',
    placeholder: 'Type a command, Enter runs it in a new console window',
    'aria-label': 'Command line',
    spellcheck: false,
    autocomplete: 'off',
  });
  const field = fieldEl;
  field.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') {
      e.preventDefault();
      const text = field.value.trim();
      field.value = '';
      const dir = currentDir();
      if (text !== '' && dir !== null) void runCommand(dir, text).catch((err) => showError(messageOf(err)));
    } else if (e.key === 'Escape') {
      e.preventDefault();
      activePane().listEl.focus();
    }
  });
  root.replaceChildren(promptEl, field);
}

/** Renews the command line's prompt: the active folder, or This PC. */
export function renderPrompt(): void {
  const root = frame.cmdLine;
  if (!root || page.panes.length === 0) return;
  if (!promptEl || !root.contains(promptEl)) buildCommandLine(root);
  const dir = currentDir();
  const text = `${dir ?? 'This PC'}>`;
  promptEl!.textContent = text;
  promptEl!.title = text;
  fieldEl!.disabled = dir === null;
}

export function installCommandBar(): void {
  hooks.renderCommandBar = renderCommandBar;
  hooks.renderPrompt = renderPrompt;
}
