// The registry entry of the keyboard shortcuts sheet.
import { commands } from '../commands/context';
import { showShortcuts } from './shortcuts';

export function defineKeyboardCommands(): void {
  commands.define({ id: 'help.shortcuts', label: 'Keyboard shortcuts', icon: 'keyboard', run: () => void showShortcuts() });
}
