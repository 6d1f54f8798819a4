// The page's record of file operations: the newest event of each job, by id,
// in the order the jobs were first heard of. Pure.
import { JOB_STATES, type JobEvent, type JobState } from '../backend/types';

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
  jobs.set(e.id, { ...(before ?? { label: '', done: 0, total: 0, current: '', error: null, undo: null, dest: null }), ...e } as JobEvent);
  return true;
}
