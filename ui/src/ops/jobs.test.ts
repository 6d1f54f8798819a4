import { describe, expect, it } from 'vitest';
import type { JobEvent } from '../backend/types';
import { activeJobCount, recordJob } from './jobs';

describe('jobs', () => {
  it('merges events by id, ignores what is no job event, and counts the active ones', () => {
    const jobs = new Map<number, JobEvent>();
    expect(recordJob(jobs, { id: 1, label: 'Copy a', state: 'queued', done: 0, total: 0, current: '', error: null, undo: null, dest: null })).toBe(true);
    expect(recordJob(jobs, { id: 1, state: 'running', done: 5, total: 10 })).toBe(true);
    expect(recordJob(jobs, { id: 2, state: 'done' })).toBe(true);
    expect(recordJob(jobs, { id: 3, state: 'lost' })).toBe(false);
    expect(recordJob(jobs, null)).toBe(false);
    expect(jobs.get(1)).toMatchObject({ label: 'Copy a', state: 'running', done: 5, total: 10 });
    expect(activeJobCount(jobs)).toBe(1);
  });
});
