// The page's record of file operations: the newest event of each job, by id,
// in the order the jobs were first heard of. Pure.
import { JOB_STATES, type JobEvent, type JobState } from '../backend/types';
import { formatSize } from '../lib/format';
import { baseName } from '../lib/paths';

export { JOB_STATES, type JobState };

/** Whether a job in this state is still waiting or working. */
export const isActiveState = (state: JobState): boolean => state === 'queued' || state === 'running';

/** Whether a value is one of the job state words. */
export const isJobState = (v: unknown): v is JobState => (JOB_STATES as readonly unknown[]).includes(v);

/** How many of the jobs are queued or running. */
export function activeJobCount(jobs: ReadonlyMap<number, Pick<JobEvent, 'state'>>): number {
  let n = 0;
  for (const job of jobs.values()) if (isActiveState(job.state)) n += 1;
  return n;
}

/**
 * Takes one `job` event into the map: the first event of an id makes its
 * entry, later ones are merged into it. A payload that is no job event is
 * left out; answers whether the map changed.
 */
export function recordJob(jobs: Map<number, JobEvent>, payload: unknown): boolean {
  if (payload === null || typeof payload !== 'object') return false;
  const e = payload as Partial<JobEvent>;
  if (typeof e.id !== 'number' || !isJobState(e.state)) return false;
  const before = jobs.get(e.id);
  const merged = { ...(before ?? { label: '', done: 0, total: 0, current: '', error: null, undo: null, dest: null }), ...e } as JobEvent;
  // The event's label, else the one heard before, else "Job".
  merged.label = (typeof e.label === 'string' && e.label !== '' ? e.label : before?.label) || 'Job';
  jobs.set(e.id, merged);
  return true;
}

/** Whether a job in this state has ended. */
export const isFinalState = (state: JobState): boolean => !isActiveState(state);

/** Removes every finished job ("Clear finished"); answers how many went. */
export function clearFinished(jobs: Map<number, JobEvent>): number {
  let n = 0;
  for (const [id, job] of jobs) {
    if (isFinalState(job.state)) {
      jobs.delete(id);
      n += 1;
    }
  }
  return n;
}

/** How far a job is, 0 to 100: done of total, or 100 for a done job without a total. */
export function jobPercent(job: Pick<JobEvent, 'state' | 'done' | 'total'>): number {
  if (job.total !== 0) return Math.min(100, Math.round((job.done / job.total) * 100));
  return job.state === 'done' ? 100 : 0;
}

/** The short status beside the label: "42%" or "working" while running, else the state word. */
export function jobStatusText(job: Pick<JobEvent, 'state' | 'done' | 'total'>): string {
  if (job.state === 'running') return job.total !== 0 ? `${jobPercent(job)}%` : 'working';
  return job.state;
}

/**
 * The line under the bar: the error when there is one; while running, the
 * item being worked on and "· 1.5 MB of 3.0 MB"; otherwise empty. Every job
 * kind reports its progress in bytes, a permanent delete too.
 */
export function jobDetailText(job: Pick<JobEvent, 'state' | 'done' | 'total' | 'current' | 'error'>): string {
  if (job.error) return job.error;
  if (job.state !== 'running') return '';
  const name = job.current ? baseName(job.current) : '';
  if (job.total === 0) return name;
  return `${name} · ${formatSize(job.done)} of ${formatSize(job.total)}`;
}

/** The notice at a job's end: "Copy a to b: done", "…: cancelled", "…: <error>". */
export function jobEndText(job: Pick<JobEvent, 'label' | 'state' | 'error'>): string {
  if (job.state === 'error') return `${job.label}: ${job.error ?? 'failed'}`;
  return `${job.label}: ${job.state}`;
}
