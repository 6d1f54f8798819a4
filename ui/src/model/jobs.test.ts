import { describe, expect, it } from 'vitest';
import type { JobEvent } from '../backend/types';
import {
  activeJobCount,
  addRateSample,
  clearFinished,
  closePromptText,
  jobDetailText,
  jobsInProgress,
  jobEndText,
  jobPercent,
  jobStatusText,
  queueFromEvent,
  rateText,
  recordJob,
  transferRate,
  type RateSample,
} from './jobs';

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

describe('transfer speed and time left', () => {
  it('waits for a second of moving bytes, then follows the last five seconds', () => {
    const samples: RateSample[] = [];
    const MB = 1024 * 1024;
    addRateSample(samples, { at: 0, done: 0 });
    expect(transferRate(samples, 100 * MB)).toBeNull();
    addRateSample(samples, { at: 500, done: 5 * MB });
    expect(transferRate(samples, 100 * MB)).toBeNull();
    addRateSample(samples, { at: 1000, done: 10 * MB });
    expect(transferRate(samples, 100 * MB)).toEqual({ speed: 10 * MB, left: 9 });
    // Then a slower disk: the first readings fall out of the window.
    for (let t = 2000; t <= 10000; t += 1000) addRateSample(samples, { at: t, done: 10 * MB + ((t - 1000) / 1000) * MB });
    expect(transferRate(samples, 100 * MB)!.speed).toBeCloseTo(MB, 0);
    // A stall gives no speed rather than an endless time.
    const still: RateSample[] = [{ at: 0, done: 5 }, { at: 3000, done: 5 }];
    expect(transferRate(still, 10)).toBeNull();
  });

  it.each([
    [{ speed: 1024 * 1024 * 12.5, left: 0.2 }, '13 MB/s · 1 s left'],
    [{ speed: 2048, left: 200 }, '2.0 KB/s · 3 min 20 s left'],
    [{ speed: 2048, left: 900 }, '2.0 KB/s · 15 min left'],
    [{ speed: 2048, left: 7500 }, '2.0 KB/s · 2 h 5 min left'],
  ])('%j reads %j', (rate, text) => expect(rateText(rate)).toBe(text));
});

describe('the controls of running and waiting jobs', () => {
  const job = (over: Partial<JobEvent>): JobEvent => ({ id: 1, label: 'Copy a', state: 'running', done: 5, total: 10, current: '/x/big.bin', error: null, undo: null, dest: null, ...over });

  it('shows a pause and a verify pass, and an event without a phase ends it', () => {
    expect(jobStatusText(job({ phase: 'paused' }))).toBe('Paused');
    expect(jobDetailText(job({ phase: 'verifying', done: 1536, total: 2048 }))).toBe('Verifying big.bin · 1.5 KB of 2.0 KB');
    const jobs = new Map<number, JobEvent>();
    recordJob(jobs, job({ phase: 'paused' }));
    recordJob(jobs, { id: 1, state: 'running', done: 6, total: 10 });
    expect(jobs.get(1)?.phase).toBeUndefined();
    expect(jobStatusText(jobs.get(1)!)).toBe('60%');
  });

  it('counts what closing would stop: running, queued and waiting jobs, not interrupted ones', () => {
    const jobs = new Map<number, JobEvent>([
      [1, job({ id: 1 })],
      [2, job({ id: 2, state: 'done' })],
    ]);
    const waiting = [
      { id: 3, state: 'waiting' as const },
      { id: 4, state: 'interrupted' as const },
    ];
    expect(jobsInProgress(jobs, waiting)).toBe(2);
    expect(jobsInProgress(new Map(), [])).toBe(0);
  });

  it.each([
    [1, '1 job is still running. Stop it and close?'],
    [2, '2 jobs are still running. Stop them and close?'],
    [1200, '1,200 jobs are still running. Stop them and close?'],
  ])('asks before closing with %i', (n, text) => {
    expect(closePromptText(n)).toBe(text);
  });

  it('takes the waiting list as the backend sends it, leaving out what is no queued job', () => {
    const list = [
      { id: 3, label: 'Copy b', state: 'waiting', dest: '/d', verify: false },
      { id: 4, label: 'Move c', state: 'interrupted', dest: '/d', verify: true },
      { id: 5, state: 'running' },
      null,
    ];
    expect(queueFromEvent(list)?.map((j) => j.id)).toEqual([3, 4]);
    expect(queueFromEvent({ id: 3 })).toBeNull();
  });
});
