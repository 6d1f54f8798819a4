// What a command reads when it decides and runs: the active pane and tab, its
// folder, the key press that ran it, and the folder a menu was opened on.
// The page's one registry lives here; views import this module (never the
// modules that define the entries), so no view depends on the actions it
// shows. Each part of the page registers its own entries at start-up.
import type { Pane, Tab } from '../state';
import type { Chord } from './keymap';
import { Registry } from './registry';

export interface Ctx {
  pane: Pane;
  tab: Tab;
  /** The active tab's folder, or null where it shows no folder. */
  dir: string | null;
  advanced: boolean;
  /** The key press that runs the command, if a key did. */
  chord?: Chord;
  /** The folder a menu was opened on (sidebar items). */
  target?: string;
}

export const commands = new Registry<Ctx>();
