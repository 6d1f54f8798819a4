// The two name filters of a tab: the quick filter typed live (top search box
// and the pane's field) and the file filter set through the "Filter files"
// dialog with its saved presets.
import { showDialog } from './dialogs';
import { el } from './dom';
import { matchesFilter } from './lib/wildcard';
import { deriveRows, renderInfo, renderList } from './list';
import { renderPane, topSearch } from './panes';
import { clearSelection } from './selection';
import { activePane, activeTab, hooks, page, saveSettings, type Pane } from './state';

/** Stores a pane's quick-filter text and shows the rows that pass it. */
export function applyQuickFilter(pane: Pane, text: string): void {
  const tab = activeTab(pane);
  tab.quick = text;
  if (pane.filterEl.value !== text) pane.filterEl.value = text;
  deriveRows(tab);
  renderList(pane);
  renderInfo(pane);
  if (pane.index === page.active) hooks.renderStatusBar();
}

/** Empties both quick-filter fields of a pane and re-applies the empty filter. */
export function clearQuickFilter(pane: Pane): void {
  if (pane.index === page.active) topSearch.set('');
  applyQuickFilter(pane, '');
}

/** Escape in a list: clears the quick filter when there is one, else the selection. */
export function escapeList(pane: Pane = activePane()): void {
  const tab = activeTab(pane);
  if (tab.quick !== '') {
    if (pane.index === page.active) topSearch.set('');
    pane.filterEl.value = '';
    tab.quick = '';
    deriveRows(tab);
    renderPane(pane);
    if (pane.index === page.active) hooks.renderStatusBar();
  } else clearSelection(pane);
}

// Keys of a pane's quick-filter field (they never reach the main handler).
function quickFieldKey(pane: Pane, e: KeyboardEvent): void {
  if (e.key === 'Escape') {
    e.preventDefault();
    clearQuickFilter(pane);
    pane.listEl.focus();
  } else if (e.key === 'Enter' || e.key === 'ArrowDown') {
    e.preventDefault();
    pane.listEl.focus();
  }
}

// The saved presets; anything but text in a stored list is left out.
const presets = (): string[] =>
  Array.isArray(page.settings.savedFilters) ? page.settings.savedFilters.filter((p): p is string => typeof p === 'string') : [];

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
    presets().map((preset) =>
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
  if (choice === 'save' && text !== '' && !presets().includes(text)) {
    page.settings.savedFilters = [...presets(), text];
    saveSettings();
  }
  deriveRows(tab);
  if (activeTab(pane) !== tab) return;
  renderPane(pane);
  if (pane.index === page.active) hooks.renderStatusBar();
}

/** Plugs the filters into the lists and the panes' tools. */
export function installFilters(): void {
  hooks.matchesFilter = matchesFilter;
  hooks.applyQuickFilter = applyQuickFilter;
  hooks.quickFilterKey = quickFieldKey;
  hooks.showFilterDialog = (pane) => void showFilterDialog(pane);
}
