// The multi-rename dialog: a pattern with tokens, find and replace, letter
// case and a counter; every change replans the names (lib/rename) and redraws
// the summary and the first 400 preview rows; "Rename" sends the changed
// names as one batch, which is one undo entry.
import { renameMany } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { countNoun } from '../lib/format';
import {
  CASE_MODES,
  PREVIEW_ROW_LIMIT,
  RENAME_CHIPS,
  defaultRenameOptions,
  isChanged,
  planNames,
  renamePairs,
  renameSummary,
  type CaseMode,
  type PlannedName,
} from '../lib/rename';
import type { Row } from '../model/rows';
import { refreshAll } from '../navigation';
import { showError } from '../notice';
import { selectedEntries } from '../selection';
import { activePane, activeTab, type Pane } from '../state';
import { checkName } from './flows';
import { showUndoNotice } from './undo';

const field = (label: string, attrs: Record<string, unknown>): [HTMLElement, HTMLInputElement] => {
  const input = el('input.field', { type: 'text', spellcheck: false, 'aria-label': label, ...attrs });
  return [el('label.mr-field', null, el('span.field-label', null, label), input), input];
};

/** Opens the multi-rename dialog for the items (default: the selection). */
export async function multiRename(pane: Pane = activePane(), items: Row[] = selectedEntries(pane)): Promise<void> {
  const kind = activeTab(pane).loc.kind;
  if (items.length === 0 || kind === 'pc' || kind === 'archive') return;
  const o = defaultRenameOptions();
  const [patternBox, pattern] = field('Name pattern', { value: o.pattern });
  const [findBox, find] = field('Find', { placeholder: 'text to find' });
  const [replaceBox, replace] = field('Replace with', { placeholder: 'replace with' });
  const regex = el('input', { type: 'checkbox', 'aria-label': 'Find is a regular expression' });
  const caseSel = el(
    'select.field',
    { 'aria-label': 'Letter case' },
    CASE_MODES.map((m) => el('option', { value: m.value }, m.label)),
  );
  const [startBox, start] = field('Counter starts', { value: String(o.start), type: 'number' });
  const [stepBox, step] = field('Step', { value: String(o.step), type: 'number' });
  const [digitsBox, digits] = field('Digits', { value: String(o.digits), type: 'number', min: 1, max: 9 });
  const chips = RENAME_CHIPS.map((c) =>
    el(
      'button.chip',
      {
        type: 'button',
        title: c.title,
        onmousedown: (e: MouseEvent) => e.preventDefault(),
        onclick: () => {
          pattern.setRangeText(c.token, pattern.selectionStart ?? pattern.value.length, pattern.selectionEnd ?? pattern.value.length, 'end');
          pattern.focus();
          update();
        },
      },
      `${c.token} ${c.title}`,
    ),
  );
  const summary = el('div.mr-summary', { 'aria-live': 'polite' });
  const tbody = el('tbody');
  const table = el('table.mr-table', null, el('thead', null, el('tr', null, el('th', null, 'Now'), el('th', null, 'New name'))), tbody);
  const body = el(
    'div.multi-rename',
    null,
    el('div.mr-grid', null, patternBox, findBox, replaceBox),
    el(
      'div.mr-grid',
      null,
      el('label.mr-check', null, regex, 'Find is a regular expression'),
      el('label.mr-field', null, el('span.field-label', null, 'Letter case'), caseSel),
    ),
    el('div.mr-grid', null, startBox, stepBox, digitsBox),
    el('div.chips.mr-chips', null, chips),
    summary,
    el('div.mr-preview', null, table),
  );

  let rows: PlannedName<Row>[] = [];
  function update(): void {
    rows = planNames(
      items,
      {
        pattern: pattern.value,
        find: find.value,
        replace: replace.value,
        regex: regex.checked,
        caseMode: caseSel.value as CaseMode,
        start: start.value,
        step: step.value,
        digits: digits.value,
      },
      checkName,
    );
    summary.textContent = renameSummary(rows);
    tbody.replaceChildren(
      ...rows.slice(0, PREVIEW_ROW_LIMIT).map((r) =>
        el(
          'tr',
          { class: [r.error !== null && 'bad', isChanged(r) && 'changed'].filter(Boolean).join(' ') },
          el('td', null, r.from.name),
          el('td', null, r.error !== null ? `${r.to}  ${r.error}` : r.to),
        ),
      ),
    );
  }
  for (const input of [pattern, find, replace, start, step, digits]) input.addEventListener('input', update);
  regex.addEventListener('change', update);
  caseSel.addEventListener('change', update);
  update();

  const handle = showDialog<'rename'>(
    `Rename ${countNoun(items.length, 'item')}`,
    body,
    [
      { label: 'Cancel', value: null as unknown as 'rename' },
      { label: 'Rename', value: 'rename', primary: true },
    ],
    { wide: true },
  );
  pattern.focus();
  pattern.select();
  if ((await handle.done) !== 'rename') return;
  if (rows.some((r) => r.error !== null)) {
    showError('Fix the names marked in red first.');
    return;
  }
  const pairs = renamePairs(rows);
  if (pairs.length === 0) return;
  try {
    const ref = await renameMany(pairs);
    refreshAll();
    if (ref) showUndoNotice(`Renamed ${countNoun(pairs.length, 'item')}`, ref.id);
  } catch (err) {
    refreshAll();
    showError(messageOf(err));
  }
}
