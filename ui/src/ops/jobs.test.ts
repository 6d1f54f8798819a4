import { describe, expect, it } from 'vitest';
import type { JobEvent } from '../backend/types';
import { activeJobCount, clearFinished, jobDetailText, jobEndText, jobPercent, jobStatusText, recordJob } from './jobs';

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

describe('the jobs panel texts', () => {
  const job = (over: Partial<JobEvent>): JobEvent => ({ id: 1, label: 'Copy a', state: 'running', done: 0, total: 0, current: '', error: null, undo: null, dest: null, ...over });
  it.each([
    [{ state: 'running', done: 512, total: 1024 }, 50, '50%'],
    [{ state: 'running', done: 0, total: 0 }, 0, 'working'],
    [{ state: 'running', done: 2000, total: 1000 }, 100, '100%'],
    [{ state: 'done', done: 0, total: 0 }, 100, 'done'],
    [{ state: 'queued' }, 0, 'queued'],
    [{ state: 'cancelled', done: 1, total: 4 }, 25, 'cancelled'],
  ] as const)('%j is %i%% and reads %s', (over, pct, status) => {
    expect(jobPercent(job(over))).toBe(pct);
    expect(jobStatusText(job(over))).toBe(status);
  });

  it('writes the detail line and the end notice', () => {
    expect(jobDetailText(job({ current: '/a/b/big.iso', done: 1536, total: 3 * 1024 * 1024 }))).toBe('big.iso · 1.5 KB of 3.0 MB');
    expect(jobDetailText(job({ current: '/a/b/big.iso' }))).toBe('big.iso');
    expect(jobDetailText(job({ state: 'error', error: 'Disk full' }))).toBe('Disk full');
    expect(jobDetailText(job({ state: 'done', done: 5, total: 5 }))).toBe('');
    expect(jobEndText(job({ state: 'done' }))).toBe('Copy a: done');
    expect(jobEndText(job({ state: 'error', error: 'Disk full' }))).toBe('Copy a: Disk full');
  });

  it('keeps the label heard before, else "Job", and clears only finished jobs', () => {
    const jobs = new Map<number, JobEvent>();
    recordJob(jobs, { id: 1, state: 'queued', label: 'Move b' });
    recordJob(jobs, { id: 1, state: 'running', label: '' });
    recordJob(jobs, { id: 2, state: 'done' });
    recordJob(jobs, { id: 3, state: 'error' });
    expect(jobs.get(1)!.label).toBe('Move b');
    expect(jobs.get(2)!.label).toBe('Job');
    expect(clearFinished(jobs)).toBe(2);
    expect([...jobs.keys()]).toEqual([1]);
  });
});
