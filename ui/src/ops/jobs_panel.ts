// The page side of jobs: each `job` event updates the jobs map, ends in a
// notice (with Undo when the job journaled something), reloads the panes,
// and redraws the jobs panel and the status bar. A job still running after
// 900 ms opens the panel; short jobs never do. Copies and moves show their
// speed and time left, from the last few seconds of their progress. The panel keeps one block per
// job and rewrites only what changed in it, so a job reporting progress every
// 120 ms costs a few text writes per event.
import { cancel } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { JobEvent } from '../backend/types';
import { el } from '../dom';
import { icon } from '../icons';
import { invalidate } from '../model/store';
import { refreshAll } from '../navigation';
import { showError, showToast } from '../notice';
import { page } from '../state';
import {
  addRateSample,
  clearFinished,
  isActiveState,
  jobDetailText,
  jobEndText,
  jobPercent,
  jobStatusText,
  rateText,
  recordJob,
  transferRate,
  type RateSample,
} from '../model/jobs';
import { offerUndo, runUndo } from './undo';

/** How long a job runs before the panel opens by itself. */
export const PANEL_DELAY_MS = 900;

const jobTimers = new Map<number, ReturnType<typeof setTimeout>>();
// The progress readings of the copies and moves, for their speed and time left.
const rates = new Map<number, RateSample[]>();

/** Marks a job as a copy or move: the panel shows its speed and time left. */
export function trackTransfer(id: number): void {
  if (!rates.has(id)) rates.set(id, []);
}
let panelOpen = false;

/** Whether the jobs panel is open. */
export const jobsPanelOpen = (): boolean => panelOpen;

// Takes the undo offer of a job once: clears it from the record, then runs it.
function undoOf(id: number): (() => void) | undefined {
  const ref = page.jobs.get(id)?.undo;
  if (!ref) return undefined;
  return () => {
    const job = page.jobs.get(id);
    if (job) job.undo = null;
    renderJobs();
    void runUndo(ref.id).then(renderJobs);
  };
}

/** The handler of the `job` channel. */
export function onJobEvent(payload: unknown): void {
  if (!recordJob(page.jobs, payload)) return;
  const id = (payload as JobEvent).id;
  const job = page.jobs.get(id)!;
  const samples = rates.get(id);
  if (samples && job.state === 'running' && job.total > 0) addRateSample(samples, { at: performance.now(), done: job.done });
  if (job.state === 'running' && !jobTimers.has(id)) {
    jobTimers.set(
      id,
      setTimeout(() => {
        if (page.jobs.get(id)?.state === 'running') toggleJobs(true);
      }, PANEL_DELAY_MS),
    );
  }
  if (!isActiveState(job.state)) {
    clearTimeout(jobTimers.get(id));
    jobTimers.delete(id);
    rates.delete(id);
    const undo = undoOf(id);
    const text = jobEndText(job);
    const notice =
      job.state === 'error'
        ? showToast(text, { error: true, action: undo && { label: 'Undo what finished', run: undo } })
        : showToast(text, { undo });
    // Once the entry is undone (here, in the panel or by Ctrl+Z), neither
    // the notice nor the panel offers it any more.
    const ref = job.undo;
    if (ref) {
      offerUndo(ref.id, notice.dropActions);
      offerUndo(ref.id, () => {
        const now = page.jobs.get(id);
        if (now?.undo?.id === ref.id) now.undo = null;
        renderJobs();
      });
    }
    refreshAll();
  }
  renderJobs();
  invalidate('status');
}

/** Opens or closes the jobs panel (default: the opposite of now). */
export function toggleJobs(open: boolean = !panelOpen): void {
  panelOpen = open;
  renderJobs();
}

// ---------------------------------------------------------------------------
// The panel

interface Block {
  root: HTMLElement;
  label: HTMLElement;
  status: HTMLElement;
  cancel: HTMLButtonElement;
  undo: HTMLButtonElement;
  fill: HTMLElement;
  detail: HTMLElement;
}

let panel: HTMLElement | null = null;
let listEl: HTMLElement | null = null;
let emptyEl: HTMLElement | null = null;
const blocks = new Map<number, Block>();

function buildPanel(): HTMLElement {
  listEl = el('div.jobs-list');
  emptyEl = el('div.muted.jobs-empty', null, 'Copies, moves and deletes show up here. Big jobs run one after another.');
  return el(
    'div.jobs-panel',
    { role: 'region', 'aria-label': 'Jobs' },
    el(
      'div.jobs-head',
      null,
      el('h2', null, 'Jobs'),
      el('span.jobs-gap'),
      el(
        'button.btn.jobs-clear',
        {
          type: 'button',
          onclick: () => {
            clearFinished(page.jobs);
            renderJobs();
            invalidate('status');
          },
        },
        'Clear finished',
      ),
      el('button.icon-btn.jobs-close', { type: 'button', title: 'Close', 'aria-label': 'Close', html: icon('close'), onclick: () => toggleJobs(false) }),
    ),
    emptyEl,
    listEl,
  );
}

function makeBlock(id: number): Block {
  const b: Block = {
    root: el('div.job', { 'data-job': id }),
    label: el('span.job-label'),
    status: el('span.muted.job-status'),
    cancel: el('button.icon-btn.job-cancel', { type: 'button', title: 'Cancel', 'aria-label': 'Cancel', html: icon('close') }),
    undo: el('button.link.job-undo', { type: 'button' }, 'Undo'),
    fill: el('div.job-fill'),
    detail: el('div.muted.job-detail'),
  };
  b.cancel.addEventListener('click', () => void cancel(id).catch((err) => showError(messageOf(err))));
  b.undo.addEventListener('click', () => undoOf(id)?.());
  b.root.append(el('div.job-line', null, b.label, b.status, b.cancel, b.undo), el('div.job-bar', null, b.fill), b.detail);
  return b;
}

const setText = (node: HTMLElement, text: string): void => {
  if (node.textContent !== text) node.textContent = text;
};

function fillBlock(b: Block, job: JobEvent): void {
  const cls = `job ${job.state}`;
  if (b.root.className !== cls) b.root.className = cls;
  setText(b.label, job.label);
  setText(b.status, jobStatusText(job));
  b.cancel.hidden = !isActiveState(job.state);
  b.undo.hidden = isActiveState(job.state) || !job.undo;
  const width = `${jobPercent(job)}%`;
  if (b.fill.style.width !== width) b.fill.style.width = width;
  const samples = job.state === 'running' ? rates.get(job.id) : undefined;
  const rate = samples ? transferRate(samples, job.total) : null;
  setText(b.detail, rate && !job.error ? `${jobDetailText(job)} · ${rateText(rate)}` : jobDetailText(job));
}

/** Redraws the jobs panel from the jobs map; removes it when closed. */
export function renderJobs(): void {
  if (!panelOpen) {
    panel?.remove();
    panel = null;
    blocks.clear();
    return;
  }
  if (!panel || !panel.isConnected) {
    blocks.clear();
    panel = buildPanel();
    document.body.append(panel);
  }
  for (const id of [...blocks.keys()]) {
    if (!page.jobs.has(id)) {
      blocks.get(id)!.root.remove();
      blocks.delete(id);
    }
  }
  // Newest first.
  const ids = [...page.jobs.keys()].reverse();
  emptyEl!.hidden = ids.length > 0;
  ids.forEach((id, i) => {
    let b = blocks.get(id);
    if (!b) {
      b = makeBlock(id);
      blocks.set(id, b);
    }
    fillBlock(b, page.jobs.get(id)!);
    if (listEl!.children[i] !== b.root) listEl!.insertBefore(b.root, listEl!.children[i] ?? null);
  });
}
