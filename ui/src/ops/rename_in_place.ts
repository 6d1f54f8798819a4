// Renaming one row in place: its name becomes a text field in the list; Enter
// or leaving the field renames, Escape keeps the name. A name the rules
// refuse is an error notice and the row keeps its name.
import { renameMany } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { validateName } from '../lib/names';
import { joinPath, parentPath } from '../lib/paths';
import { nameRuleMessage } from '../model/words';
import { el } from '../dom';
import { renderList, revealFocus } from '../list';
import { loadPane } from '../navigation';
import { showError } from '../notice';
import { viewOf } from '../pane_view';
import { selectPath } from '../selection';
import { activePane, activeTab, page, type Pane } from '../state';
import { showDoneNotice } from './undo';

/** Renames the selected (or focused) row in place; several rows are not renamed here. */
export function renameInPlace(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  if (tab.loc.kind !== 'dir' && tab.loc.kind !== 'search') return;
  let targets = tab.rows.filter((r) => tab.sel.has(r.path));
  if (targets.length === 0 && tab.rows[tab.focus]) targets = [tab.rows[tab.focus]];
  if (targets.length !== 1) return;
  const row = targets[0];
  tab.focus = tab.rows.indexOf(row);
  const node = revealFocus(pane);
  const nameEl = node?.querySelector('.nm');
  if (!node || !nameEl) return;
  const view = viewOf(pane);
  const input = el('input.rename', { type: 'text', value: row.name, spellcheck: false, 'aria-label': 'New name' });
  nameEl.replaceWith(input);
  page.renaming = true;
  const dot = row.name.lastIndexOf('.');
  input.focus();
  input.setSelectionRange(0, !row.is_dir && dot > 0 ? dot : row.name.length);
  let finished = false;
  const finish = async (commit: boolean): Promise<void> => {
    if (finished) return;
    finished = true;
    page.renaming = false;
    const text = input.value.trim();
    if (!commit || input.value === row.name) {
      renderList(pane);
      view.listEl.focus();
      return;
    }
    const refusal = nameRuleMessage(validateName(input.value), page.platform);
    if (refusal !== null) {
      showError(refusal);
      renderList(pane);
      view.listEl.focus();
      return;
    }
    try {
      const ref = await renameMany([[row.path, text]]);
      await loadPane(pane, true);
      const parent = parentPath(row.path);
      selectPath(pane, parent !== null ? joinPath(parent, text) : text);
      showDoneNotice(`Renamed to ${text}`, ref);
    } catch (err) {
      showError(messageOf(err));
      renderList(pane);
    }
    view.listEl.focus();
  };
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') void finish(true);
    else if (e.key === 'Escape') void finish(false);
  });
  input.addEventListener('pointerdown', (e) => e.stopPropagation());
  input.addEventListener('dblclick', (e) => e.stopPropagation());
  input.addEventListener('blur', () => void finish(true));
}
