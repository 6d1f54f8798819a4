// The command registry: every user action the page has is one entry, with its
// label, icon, whether it can run now and what it does. Buttons, menus, keys
// and tooltips all read the entries, so a label or a condition is written
// once. An action not built yet has no entry, and whatever would show it
// leaves it out. Pure and generic over the context commands read.
import { keyHintOf } from './keymap';

export interface Command<C> {
  id: string;
  /** What buttons and menus say; a function where it depends on the state. */
  label: string | ((c: C) => string);
  icon?: string | ((c: C) => string);
  /** The tooltip's text where it says more than the label. */
  title?: string | ((c: C) => string);
  /** What context menus say where it says more than the label ("Copy to…"). */
  menu?: string | ((c: C) => string);
  /** Whether the command can run now (default: always). */
  enabled?: (c: C) => boolean;
  /** For switches: whether it is on. */
  checked?: (c: C) => boolean;
  /** Only shown in Advanced mode. */
  advanced?: boolean;
  /** Runs the command; false declines it (the key goes on to the browser). */
  run: (c: C) => void | false;
}

export class Registry<C> {
  private readonly table = new Map<string, Command<C>>();

  /** Adds entries; an id given twice is a mistake of ours and throws. */
  define(...commands: Command<C>[]): void {
    for (const c of commands) {
      if (this.table.has(c.id)) throw new Error(`command ${c.id} defined twice`);
      this.table.set(c.id, c);
    }
  }

  get(id: string): Command<C> | undefined {
    return this.table.get(id);
  }

  all(): Command<C>[] {
    return [...this.table.values()];
  }

  label(id: string, c: C): string {
    const cmd = this.table.get(id);
    if (!cmd) return '';
    return typeof cmd.label === 'function' ? cmd.label(c) : cmd.label;
  }

  /** The words of the command in a context menu: its menu text, else its label. */
  menuLabel(id: string, c: C): string {
    const menu = this.table.get(id)?.menu;
    if (menu === undefined) return this.label(id, c);
    return typeof menu === 'function' ? menu(c) : menu;
  }

  icon(id: string, c: C): string | undefined {
    const icon = this.table.get(id)?.icon;
    return typeof icon === 'function' ? icon(c) : icon;
  }

  enabled(id: string, c: C): boolean {
    const cmd = this.table.get(id);
    return cmd !== undefined && (cmd.enabled?.(c) ?? true);
  }

  /** "Name (Key)": the title or label, with the first key bound to the command. */
  tooltip(id: string, c: C): string {
    const cmd = this.table.get(id);
    if (!cmd) return '';
    const title = cmd.title === undefined ? this.label(id, c) : typeof cmd.title === 'function' ? cmd.title(c) : cmd.title;
    const key = keyHintOf(id);
    return key === null ? title : `${title} (${key})`;
  }

  /** Runs a command if it exists and is enabled; false when it did not run. */
  run(id: string, c: C): boolean {
    const cmd = this.table.get(id);
    if (!cmd || !(cmd.enabled?.(c) ?? true)) return false;
    return cmd.run(c) !== false;
  }
}
