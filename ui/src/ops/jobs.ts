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
