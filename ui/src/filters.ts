// The two name filters of a tab: the quick filter typed live (top search box
// and the pane's field) and the file filter set through the "Filter files"
// dialog with its saved presets.
import { showDialog } from './dialog';
import { el } from './dom';
import { deriveRows } from './model/rows';
import { invalidate } from './model/store';
import { clearSelection } from './selection';
import { activePane, activeTab, page, saveSettings, type Pane } from './state';

/** Stores a pane's quick-filter text and shows the rows that pass it. */
export function applyQuickFilter(pane: Pane, text: string): void {
  const tab = activeTab(pane);
  const changed = tab.quick !== text;
  tab.quick = text;
  deriveRows(tab);
  // A new filter shows its first match, not the old scroll offset.
  if (changed) {
    tab.focus = 0;
    tab.scroll = 0;
    pane.scrollTo = 0;
  }
  invalidate('list', pane.index);
  if (pane.index === page.active) invalidate('status');
}

/** Empties both quick-filter fields of a pane and re-applies the empty filter. */
export function clearQuickFilter(pane: Pane): void {
  applyQuickFilter(pane, '');
  if (pane.index === page.active) invalidate('search');
}

/** Empties both filters of the pane's tab ("Clear filter"). */
export function clearFilters(pane: Pane): void {
  const tab = activeTab(pane);
  tab.quick = '';
  tab.filter = '';
  deriveRows(tab);
  if (pane.index === page.active) invalidate('search');
  invalidate('pane', pane.index);
  if (pane.index === page.active) invalidate('status');
}

/** Escape in a list: clears the quick filter when there is one, else the selection. */
export function escapeList(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  if (tab.quick !== '') {
    tab.quick = '';
    deriveRows(tab);
    if (pane.index === page.active) invalidate('search');
    invalidate('pane', pane.index);
    if (pane.index === page.active) invalidate('status');
  } else clearSelection(pane);
}

/** The "Filter files" dialog for the pane's active tab. */
export async function showFilterDialog(pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  const field = el('input.field', {
    type: 'text',
    value: tab.filter,
    placeholder: '*.jpg;*.png   or   -*.tmp',
    spellcheck: false,
    'aria-label': 'Show only files matching',
  });
  const chips = el(
    'div.chips',
    null,
    page.settings.savedFilters.map((preset) =>
      el(
        'button.chip',
        {
          type: 'button',
          title: preset,
          onclick: () => {
            field.value = preset;
            field.focus();
          },
        },
        preset,
      ),
    ),
  );
  const body = el(
    'div.filter-dialog',
    null,
    el('label.field-label', null, 'Show only files matching (folders always show):'),
    field,
    chips,
    el('p.muted', null, 'Separate patterns with ; and start one with - to hide matches.'),
  );
  const choice = await showDialog<'clear' | 'save' | 'apply'>('Filter files', body, [
    { label: 'Clear', value: 'clear' },
    { label: 'Save as preset', value: 'save' },
    { label: 'Apply', value: 'apply', primary: true },
  ]).done;
  if (choice === null) return;
  const text = choice === 'clear' ? '' : field.value.trim();
  tab.filter = text;
  if (choice === 'save' && text !== '' && !page.settings.savedFilters.includes(text)) {
    page.settings.savedFilters = [...page.settings.savedFilters, text];
    saveSettings();
  }
  deriveRows(tab);
  if (activeTab(pane) !== tab) return;
  invalidate('pane', pane.index);
  if (pane.index === page.active) invalidate('status');
}
