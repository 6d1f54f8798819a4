// The command bar under the top bar (file commands, the Advanced tools, the
// view and visibility switches) and the command line of Advanced mode. The
// bar is a list of command ids; an id the registry does not hold (its
// feature is not built) shows no button.
import { runCommand } from './backend/commands';
import { messageOf } from './backend/transport';
import { commands, type Ctx } from './commands/context';
import { el } from './dom';
import { icon, type IconName } from './icons';
import { subscribe } from './model/store';
import { showError } from './notice';
import { viewOf } from './pane_view';
import { frame } from './regions';
import { contextNow, activePane, currentDir, page } from './state';

/** The buttons of the bar, in order: the Simple group, then the Advanced one. */
export const BAR = {
  simple: ['file.newFolder', 'file.copyTo', 'file.moveTo', 'file.rename', 'file.delete', 'file.compress'],
  advanced: ['view.dual', 'tools.compare', 'file.multiRename', 'tools.checksums', 'tools.terminal'],
  switches: ['view.hidden', 'view.preview'],
};

const iconOf = (id: string, c: Ctx): IconName => (commands.icon(id, c) ?? 'info') as IconName;

function barButton(id: string, c: Ctx, advanced: boolean): HTMLElement {
  const on = commands.get(id)?.checked?.(c) === true;
  return el(
    'button.cmd',
    {
      type: 'button',
      class: [advanced && 'adv', on && 'on'].filter(Boolean).join(' '),
      title: commands.tooltip(id, c),
      disabled: !commands.enabled(id, c),
      onclick: () => commands.run(id, contextNow()),
    },
    el('span.cmd-ico', { html: icon(iconOf(id, c)) }),
    el('span.cmd-label', null, commands.label(id, c)),
  );
}

function switchButton(id: string, c: Ctx, cls = ''): HTMLElement {
  const on = commands.get(id)?.checked?.(c) === true;
  return el('button.icon-btn.switch', {
    type: 'button',
    class: [cls, on && 'on'].filter(Boolean).join(' '),
    title: commands.tooltip(id, c),
    'aria-label': commands.label(id, c),
    'aria-pressed': String(on),
    disabled: !commands.enabled(id, c),
    html: icon(iconOf(id, c)),
    onclick: () => commands.run(id, contextNow()),
  });
}

const built = (ids: string[]): string[] => ids.filter((id) => commands.get(id) !== undefined);

/** Redraws the command bar for the active tab and the current mode. */
export function renderCommandBar(): void {
  const bar = frame.commandBar;
  if (!bar || page.panes.length === 0) return;
  const c = contextNow();
  const advanced = built(BAR.advanced);
  const items = [
    ...built(BAR.simple).map((id) => barButton(id, c, false)),
    advanced.length > 0 && el('span.cmd-sep.adv', { 'aria-hidden': 'true' }),
    ...advanced.map((id) => barButton(id, c, true)),
    el('span.cmd-gap'),
    el(
      'span.view-switch',
      { role: 'group', 'aria-label': 'View' },
      switchButton('view.details', c),
      switchButton('view.grid', c),
    ),
    ...built(BAR.switches).map((id) => switchButton(id, c, id === 'view.hidden' ? 'hidden-btn' : 'preview-btn')),
  ];
  bar.replaceChildren(...items.filter((n): n is HTMLElement => n instanceof HTMLElement));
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
      viewOf(activePane()).listEl.focus();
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
  subscribe('commands', renderCommandBar);
  subscribe('prompt', renderPrompt);
}
