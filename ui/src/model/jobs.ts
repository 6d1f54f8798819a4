// The page's record of file operations: the newest event of each job, by id,
// in the order the jobs were first heard of. Pure.
import { JOB_STATES, type JobEvent, type JobState, type QueuedJob } from '../backend/types';
import { countNoun, formatSize } from '../lib/format';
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
  // The phase is sent only while there is one: an event without it ends it.
  if (e.phase === undefined) delete merged.phase;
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

/** The short status beside the label: "Paused", "42%" or "working" while running, else the state word. */
export function jobStatusText(job: Pick<JobEvent, 'state' | 'done' | 'total' | 'phase'>): string {
  if (job.state === 'running' && job.phase === 'paused') return 'Paused';
  if (job.state === 'running') return job.total !== 0 ? `${jobPercent(job)}%` : 'working';
  return job.state;
}

/**
 * How many jobs closing the window would stop: those running or queued,
 * and those waiting their turn (not the ones a killed process left, which
 * stay for the next start).
 */
export function jobsInProgress(jobs: ReadonlyMap<number, Pick<JobEvent, 'state'>>, waiting: readonly Pick<QueuedJob, 'id' | 'state'>[]): number {
  let n = activeJobCount(jobs);
  for (const w of waiting) if (w.state === 'waiting' && !jobs.has(w.id)) n += 1;
  return n;
}

/** The close prompt's question: "2 jobs are still running. Stop them and close?" */
export function closePromptText(count: number): string {
  return count === 1
    ? '1 job is still running. Stop it and close?'
    : `${countNoun(count, 'job')} are still running. Stop them and close?`;
}

/**
 * Takes one `job_queue` event: the waiting list as the backend holds it, in
 * its order. A payload that is no list is left out (null).
 */
export function queueFromEvent(payload: unknown): QueuedJob[] | null {
  if (!Array.isArray(payload)) return null;
  return payload.filter(
    (j): j is QueuedJob =>
      j !== null && typeof j === 'object' && typeof j.id === 'number' && (j.state === 'waiting' || j.state === 'interrupted'),
  );
}

/**
 * The line under the bar: the error when there is one; while running, the
 * item being worked on and "· 1.5 MB of 3.0 MB"; otherwise empty. Every job
 * kind reports its progress in bytes, a permanent delete too.
 */
export function jobDetailText(job: Pick<JobEvent, 'state' | 'done' | 'total' | 'current' | 'error' | 'phase'>): string {
  if (job.error) return job.error;
  if (job.state !== 'running') return '';
  const file = job.current ? baseName(job.current) : '';
  const name = job.phase === 'verifying' ? `Verifying ${file}` : file;
  if (job.total === 0) return name;
  return `${name} · ${formatSize(job.done)} of ${formatSize(job.total)}`;
}

/** The notice at a job's end: "Copy a to b: done", "…: cancelled", "…: <error>". */
export function jobEndText(job: Pick<JobEvent, 'label' | 'state' | 'error'>): string {
  if (job.state === 'error') return `${job.label}: ${job.error ?? 'failed'}`;
  return `${job.label}: ${job.state}`;
}

/** One progress reading of a copy or move: when (ms) and how many bytes were done. */
export interface RateSample {
  at: number;
  done: number;
}

/** How far back the speed looks: long enough to be steady, short enough to follow a change. */
export const RATE_WINDOW_MS = 5000;

/**
 * Adds a reading to a job's readings, keeping the window's worth (and the
 * one reading just before it, so the window is always spanned).
 */
export function addRateSample(samples: RateSample[], sample: RateSample): void {
  samples.push(sample);
  while (samples.length > 2 && sample.at - samples[1].at >= RATE_WINDOW_MS) samples.shift();
}

/**
 * The speed (bytes per second) over the readings, and the seconds left at
 * that speed; null until a second has passed with bytes moving.
 */
export function transferRate(samples: readonly RateSample[], total: number): { speed: number; left: number } | null {
  if (samples.length < 2) return null;
  const first = samples[0];
  const last = samples[samples.length - 1];
  const ms = last.at - first.at;
  const bytes = last.done - first.done;
  if (ms < 1000 || bytes <= 0) return null;
  const speed = (bytes * 1000) / ms;
  return { speed, left: Math.max(0, total - last.done) / speed };
}

/** "45 s left", "3 min 20 s left", "2 h 5 min left". */
export function timeLeftText(seconds: number): string {
  const s = Math.max(1, Math.ceil(seconds));
  if (s < 60) return `${s} s left`;
  if (s < 3600) {
    const m = Math.floor(s / 60);
    const rest = s % 60;
    return rest === 0 || m >= 10 ? `${m} min left` : `${m} min ${rest} s left`;
  }
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return m === 0 ? `${h} h left` : `${h} h ${m} min left`;
}

/** The speed and time left as the jobs panel shows them: "12.5 MB/s · 3 min 20 s left". */
export function rateText(rate: { speed: number; left: number }): string {
  return `${formatSize(Math.round(rate.speed))}/s · ${timeLeftText(rate.left)}`;
}
