// The jobs panel's list of jobs that wait their turn, in the queue's order,
// with "Move up", "Move down", "Run next" and "Cancel" on each, and of the
// jobs a killed Tessel left, with "Resume" and "Discard". Every control is
// a button, so the list is reachable with Tab and worked with Enter or
// Space. The list is drawn again from `page.waiting` on every change.
import { cancel, moveJob, resumeJob } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { QueuedJob } from '../backend/types';
import { el } from '../dom';
import { showError } from '../notice';
import { page } from '../state';

const act = (run: () => Promise<unknown>) => () => void run().catch((err) => showError(messageOf(err)));

function button(text: string, label: string, run: () => Promise<unknown>, disabled = false): HTMLButtonElement {
  return el('button.btn.job-queue-btn', { type: 'button', 'aria-label': label, title: label, disabled, onclick: act(run) }, text);
}

function waitingBlock(job: QueuedJob, index: number, count: number): HTMLElement {
  const interrupted = job.state === 'interrupted';
  const controls = interrupted
    ? [button('Resume', `Resume ${job.label}`, () => resumeJob(job.id)), button('Discard', `Discard ${job.label}`, () => cancel(job.id))]
    : [
        button('↑', `Move ${job.label} up`, () => moveJob(job.id, 'up'), index === 0),
        button('↓', `Move ${job.label} down`, () => moveJob(job.id, 'down'), index === count - 1),
        button('Run next', `Run ${job.label} next`, () => moveJob(job.id, 'first')),
        button('Cancel', `Cancel ${job.label}`, () => cancel(job.id)),
      ];
  return el(
    `div.job.${job.state}`,
    { 'data-job': job.id, role: 'group', 'aria-label': job.label },
    el('div.job-line', null, el('span.job-label', null, job.label), el('span.muted.job-status', null, interrupted ? 'Interrupted' : 'Waiting')),
    el('div.job-queue-controls', null, ...controls),
  );
}

/** Draws the waiting and interrupted jobs into `list`, keeping the focused button's place. */
export function renderWaiting(list: HTMLElement): void {
  const focused = document.activeElement instanceof HTMLElement && list.contains(document.activeElement) ? document.activeElement.getAttribute('aria-label') : null;
  const waiting = page.waiting.filter((j) => j.state === 'waiting');
  const blocks = page.waiting.map((job) => waitingBlock(job, waiting.indexOf(job), waiting.length));
  list.replaceChildren(...blocks);
  list.hidden = blocks.length === 0;
  if (focused) {
    const again = [...list.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.getAttribute('aria-label') === focused && !b.disabled);
    again?.focus();
  }
}
