// The page side of jobs: each `job` event updates the jobs map, ends in a
// notice (with Undo when the job journaled something), reloads the panes,
// and redraws the jobs panel and the status bar. A job still running after
// 900 ms opens the panel; short jobs never do. Copies and moves show their
// speed and time left, from the last few seconds of their progress. The panel keeps one block per
// job and rewrites only what changed in it, so a job reporting progress every
// 120 ms costs a few text writes per event.
import { cancel, jobSettings, pauseJob, resumeJob } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { JobEvent } from '../backend/types';
import { el } from '../dom';
import { icon } from '../icons';
import { invalidate } from '../model/store';
import { refreshAll } from '../navigation';
import { showDialog } from '../dialog';
import { showError, showToast } from '../notice';
import { page, saveSettings } from '../state';
import {
  addRateSample,
  clearFinished,
  closePromptText,
  isActiveState,
  jobsInProgress,
  queueFromEvent,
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
import { renderWaiting } from './waiting_jobs';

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

/**
 * The handler of the `job_queue` channel: the waiting list as the backend
 * holds it. Jobs a killed Tessel left open the panel, so the user sees them.
 */
export function onQueueEvent(payload: unknown): void {
  const list = queueFromEvent(payload);
  if (!list) return;
  const newlyInterrupted = list.some((j) => j.state === 'interrupted' && !page.waiting.some((w) => w.id === j.id));
  page.waiting = list;
  if (newlyInterrupted) toggleJobs(true);
  renderJobs();
  invalidate('status');
}

/** How many jobs closing now would stop. */
export const jobsToStop = (): number => jobsInProgress(page.jobs, page.waiting);

/**
 * Asks before closing while jobs run or wait: "Keep working" (the default)
 * or "Stop and close". Stopping cancels every job; the backend removes what
 * a running job made of the file in progress as the process ends.
 */
export async function askToClose(): Promise<boolean> {
  const n = jobsToStop();
  if (n === 0) return true;
  const stop = await showDialog<boolean>('Jobs in progress', el('p', null, closePromptText(n)), [
    { label: 'Stop and close', value: true, danger: true },
    { label: 'Keep working', value: false, primary: true },
  ]).done;
  if (stop !== true) return false;
  const ids = [...page.waiting.filter((w) => w.state === 'waiting').map((w) => w.id), ...[...page.jobs.values()].filter((j) => isActiveState(j.state)).map((j) => j.id)];
  await Promise.allSettled(ids.map((id) => cancel(id)));
  return true;
}

/**
 * The window asks the page before it closes (window.__tesselCloseRequest);
 * the browser page asks through `beforeunload`, where the browser shows its
 * own question. Tells the backend the drives setting.
 */
export function installJobControls(): void {
  // A second close while the question is open asks nothing more.
  let asking = false;
  (window as unknown as { __tesselCloseRequest?: () => void }).__tesselCloseRequest = () => {
    if (asking) return;
    asking = true;
    void askToClose().then((close) => {
      asking = false;
      if (close) window.close();
    });
  };
  window.addEventListener('beforeunload', (e) => {
    if (page.inShell || jobsToStop() === 0) return;
    e.preventDefault();
    e.returnValue = closePromptText(jobsToStop());
  });
  void jobSettings(page.settings.differentDrives).catch(() => undefined);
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
  pause: HTMLButtonElement;
  cancel: HTMLButtonElement;
  undo: HTMLButtonElement;
  fill: HTMLElement;
  detail: HTMLElement;
}

let panel: HTMLElement | null = null;
let listEl: HTMLElement | null = null;
let waitingEl: HTMLElement | null = null;
let emptyEl: HTMLElement | null = null;
const blocks = new Map<number, Block>();

// A check box of the panel bound to one setting.
function settingToggle(text: string, key: 'verifyCopies' | 'differentDrives', changed?: (on: boolean) => void): HTMLElement {
  const box = el('input', { type: 'checkbox', checked: page.settings[key] }) as HTMLInputElement;
  box.addEventListener('change', () => {
    page.settings[key] = box.checked;
    saveSettings();
    changed?.(box.checked);
  });
  return el('label.jobs-option', null, box, text);
}

function buildPanel(): HTMLElement {
  listEl = el('div.jobs-list');
  waitingEl = el('div.jobs-list.jobs-waiting', { 'aria-label': 'Waiting jobs' });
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
    el(
      'div.jobs-options',
      null,
      settingToggle('Verify copies', 'verifyCopies'),
      settingToggle('Run jobs on different drives at the same time', 'differentDrives', (on) => {
        void jobSettings(on).catch((err) => showError(messageOf(err)));
      }),
    ),
    emptyEl,
    listEl,
    waitingEl,
  );
}

function makeBlock(id: number): Block {
  const b: Block = {
    root: el('div.job', { 'data-job': id }),
    label: el('span.job-label'),
    status: el('span.muted.job-status'),
    pause: el('button.btn.job-pause', { type: 'button' }, 'Pause'),
    cancel: el('button.icon-btn.job-cancel', { type: 'button', title: 'Cancel', 'aria-label': 'Cancel', html: icon('close') }),
    undo: el('button.link.job-undo', { type: 'button' }, 'Undo'),
    fill: el('div.job-fill'),
    detail: el('div.muted.job-detail'),
  };
  b.cancel.addEventListener('click', () => void cancel(id).catch((err) => showError(messageOf(err))));
  b.undo.addEventListener('click', () => undoOf(id)?.());
  b.pause.addEventListener('click', () => {
    const paused = page.jobs.get(id)?.phase === 'paused';
    void (paused ? resumeJob(id) : pauseJob(id)).catch((err) => showError(messageOf(err)));
  });
  b.root.append(el('div.job-line', null, b.label, b.status, b.pause, b.cancel, b.undo), el('div.job-bar', null, b.fill), b.detail);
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
  b.pause.hidden = job.state !== 'running';
  const pauseText = job.phase === 'paused' ? 'Resume' : 'Pause';
  setText(b.pause, pauseText);
  if (b.pause.getAttribute('aria-label') !== `${pauseText} ${job.label}`) b.pause.setAttribute('aria-label', `${pauseText} ${job.label}`);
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
  emptyEl!.hidden = ids.length > 0 || page.waiting.length > 0;
  renderWaiting(waitingEl!);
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
