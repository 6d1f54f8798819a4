// The "Compare folders" dialog: compares the folders of the two panes, marks
// the top-level rows of both lists with dots (the lists' own rows, through
// each tab's compare map) and queues the sync jobs the user picks. Every
// pane shows the true status of its rows, as the summary's legend reads; a
// sync that has ended compares again, so the dots follow what it did.
import { onBackendEvent } from '../backend/api';
import { compare, queue } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { CompareRow, JobEvent } from '../backend/types';
import { showDialog } from '../dialog';
import { el } from '../dom';
import { compareCounts, compareHeading, compareMap, NOTHING_TO_SYNC, syncJobs } from '../lib/analysis';
import { isWinPath } from '../lib/paths';
import { invalidate } from '../model/store';
import { wordsFor } from '../model/words';
import { setDual } from '../navigation';
import { showError, showToast } from '../notice';
import { isActiveState, isJobState } from '../model/jobs';
import { activeTab, page, type Tab } from '../state';

export const NEED_TWO_FOLDERS = 'Open a folder in both panes to compare them.';

const NOTE =
  'Sync copies missing and newer files. Older copies it replaces go to the Recycle Bin, so you can undo. The dots stay in the panes until you change folder.';

type Choice = 'close' | 'right' | 'left' | 'both';

// Marks one pane's rows, if its tab still shows the folder that was compared.
function mark(tab: Tab, folder: string, rows: readonly CompareRow[], pane: number): void {
  if (tab.kind !== 'dir' || tab.loc.path !== folder) return;
  tab.cmp = compareMap(rows, isWinPath(folder));
  invalidate('list', pane);
}

function summaryGrid(rows: readonly CompareRow[]): HTMLElement {
  return el(
    'div.cmp-summary',
    null,
    compareCounts(rows).map((s) =>
      el('div.cmp-line', { 'data-status': s.status }, el('span.cmp', { style: `background:${s.color}` }), `${s.label}: ${s.count.toLocaleString()}`),
    ),
  );
}

/** The "Compare" command: the dialog over the folders of the two panes. */
export async function compareDialog(): Promise<void> {
  if (!page.settings.dual) setDual(true);
  const leftTab = activeTab(page.panes[0]);
  const rightTab = activeTab(page.panes[1]);
  if (leftTab.kind !== 'dir' || rightTab.kind !== 'dir') {
    showToast(NEED_TWO_FOLDERS);
    return;
  }
  const left = leftTab.loc.path;
  const right = rightTab.loc.path;
  const recursive = el('input', { type: 'checkbox' });
  const byContent = el('input', { type: 'checkbox' });
  const summary = el('div.cmp-result', { 'aria-live': 'polite' });
  const body = el(
    'div.compare',
    null,
    el('div.muted.cmp-heading', null, compareHeading(left, right)),
    el('label.check', null, recursive, 'Include subfolders'),
    el('label.check', null, byContent, 'Compare file contents when sizes match (slower)'),
    summary,
    el('p.muted.cmp-note', null, NOTE.replace('Recycle Bin', wordsFor({ path: left }).trash)),
  );

  // The newest comparison; an older one that answers late is not shown.
  let latest: Promise<CompareRow[] | string> = Promise.resolve([]);
  let generation = 0;
  const run = (): void => {
    const gen = ++generation;
    summary.replaceChildren('Comparing…');
    latest = compare(left, right, recursive.checked, byContent.checked).then(
      (rows) => {
        if (gen !== generation) return rows;
        mark(activeTab(page.panes[0]), left, rows, 0);
        mark(activeTab(page.panes[1]), right, rows, 1);
        summary.replaceChildren(summaryGrid(rows));
        return rows;
      },
      (err) => {
        const text = messageOf(err);
        if (gen === generation) summary.replaceChildren(el('div.field-error', null, text));
        return text;
      },
    );
  };
  recursive.addEventListener('change', run);
  byContent.addEventListener('change', run);
  const dialog = showDialog<Choice>(
    'Compare folders',
    body,
    [
      { label: 'Close', value: 'close' },
      { label: 'Sync → right', value: 'right' },
      { label: '← Sync left', value: 'left' },
      { label: 'Sync both ways', value: 'both', primary: true },
    ],
    { wide: true },
  );
  run();
  const choice = await dialog.done;
  if (choice === null || choice === 'close') return;
  // A sync chosen before the comparison answered waits for it.
  const rows = await latest;
  if (typeof rows === 'string') {
    showError(rows);
    return;
  }
  const synced = await queueSync(rows, left, right, choice);
  if (!synced) return;
  // The dots then tell what the folders hold after the sync, not before.
  try {
    const after = await compare(left, right, recursive.checked, byContent.checked);
    mark(activeTab(page.panes[0]), left, after, 0);
    mark(activeTab(page.panes[1]), right, after, 1);
  } catch (err) {
    showError(messageOf(err));
  }
}

/**
 * Queues the sync jobs of a choice, left to right first; a refusal stops the
 * rest. Answers once every queued job has ended: true when jobs were queued.
 */
export async function queueSync(rows: readonly CompareRow[], left: string, right: string, choice: 'right' | 'left' | 'both'): Promise<boolean> {
  const jobs = syncJobs(rows, left, right, choice);
  if (jobs.length === 0) {
    showToast(NOTHING_TO_SYNC);
    return false;
  }
  // Listening before the first job is queued, so that no end is missed.
  const ended = new Set<number>();
  let wake = (): void => {};
  const stop = onBackendEvent('job', (payload) => {
    const e = payload as Partial<JobEvent>;
    if (typeof e.id === 'number' && isJobState(e.state) && !isActiveState(e.state)) {
      ended.add(e.id);
      wake();
    }
  });
  const queued: number[] = [];
  try {
    for (const job of jobs) {
      try {
        queued.push(await queue(job));
      } catch (err) {
        showError(messageOf(err));
        break;
      }
    }
    while (!queued.every((id) => ended.has(id))) await new Promise<void>((r) => (wake = () => r()));
  } finally {
    stop();
  }
  return queued.length > 0;
}
