// Undo of one journal entry (the newest when no id is given): the backend's
// message as a notice and every pane reloaded, or its refusal as an error.
import { undo } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { refreshAll } from '../navigation';
import { showError, showToast } from '../notice';

export async function runUndo(id?: number | null): Promise<void> {
  try {
    const message = await undo(id ?? null);
    showToast(message);
    refreshAll();
  } catch (err) {
    showError(messageOf(err));
  }
}
