// Every record type against the field table the backend's writers are also
// checked against: a renamed, added, dropped or reordered key fails here.
// Each sample is typed as its record with every key present, so the type
// and the table must agree; the order of an object literal is its key order.
import { describe, expect, it } from 'vitest';
import type {
  ArchiveMember,
  Checksums,
  CompareRow,
  Drive,
  Entry,
  FolderEvent,
  FolderSize,
  HexChunk,
  HistoryEntry,
  JobEvent,
  JobSpec,
  QueuedJob,
  ListingOrder,
  MergeConflict,
  Place,
  SearchEvent,
  SearchOpts,
  TextHead,
  TrashItem,
  UndoHistory,
  UndoRef,
} from './types';
import fields from '../../../app/record_fields.json';

const table: Record<string, string[]> = fields;

// Required<…> makes the compiler refuse a sample that leaves a key out.
const entry: Required<Entry> = { name: 'a', path: '/a', is_dir: false, size: 1, modified: 0, created: 0, hidden: false, system: false, readonly: false, is_link: false, ext: '', broken_link: false, line: 'found here' };
const undo: Required<UndoRef> = { id: 1, label: 'Copy' };
const samples: Record<string, object> = {
  Entry: entry,
  Drive: { path: '/', label: 'Local Disk', kind: 'fixed', total: 2, free: 1 } satisfies Required<Drive>,
  Place: { id: 'home', label: 'Home', path: '/home/a' } satisfies Required<Place>,
  UndoRef: undo,
  HistoryEntry: { id: 1, label: 'Copy', time: 0, items: 1, gone: null } satisfies Required<HistoryEntry>,
  UndoHistory: { entries: [], problem: null } satisfies Required<UndoHistory>,
  JobSpec: { kind: 'copy', sources: [], dest: null, policy: null, members: [], rels: [], label: '', choices: [], verify: false } satisfies Required<JobSpec>,
  JobEvent: { id: 1, label: 'Copy', state: 'done', done: 1, total: 1, current: '', error: null, undo, dest: null, phase: 'paused' } satisfies Required<JobEvent>,
  QueuedJob: { id: 2, label: 'Copy', state: 'waiting', dest: null, verify: false } satisfies Required<QueuedJob>,
  ArchiveMember: { path: 'a', is_dir: false, size: 0, modified: '' } satisfies Required<ArchiveMember>,
  SearchOpts: { name: '*', content: '', hidden: false, max_results: null } satisfies Required<SearchOpts>,
  ListingOrder: { by: 'name', desc: false, weights: [], digit: 80 } satisfies Required<ListingOrder>,
  SearchEvent: { id: 1, entries: [entry], done: false, found: 0 } satisfies Required<SearchEvent>,
  FolderEvent: { folder: '/f', changed: [entry], removed: ['/f/a'], reload: false, gone: false, fallback: false } satisfies Required<FolderEvent>,
  FolderSize: { bytes: 0, files: 0, dirs: 0 } satisfies Required<FolderSize>,
  Checksums: { md5: '', sha1: '', sha256: '', sha512: '', crc32: '', size: 0 } satisfies Required<Checksums>,
  CompareRow: { rel: 'a', is_dir: false, status: 'same', left_size: 1, right_size: 1, left_modified: 0, right_modified: 0 } satisfies Required<CompareRow>,
  MergeConflict: { rel: 'a', is_dir: false, size: 1, modified: 0, dest_is_dir: false, dest_size: 1, dest_modified: 0 } satisfies Required<MergeConflict>,
  TextHead: { text: '', encoding: 'UTF-8', truncated: false, binary: false, size: 0 } satisfies Required<TextHead>,
  HexChunk: { offset: 0, bytes: [], size: 0 } satisfies Required<HexChunk>,
  TrashItem: { id: '/h/.local/share/Trash/info/a.trashinfo', name: 'a', folder: '/h', deleted: 0, is_dir: false } satisfies Required<TrashItem>,
};

describe('record field table', () => {
  it('lists exactly the records the page types', () => {
    expect(Object.keys(table).sort()).toEqual(Object.keys(samples).sort());
  });

  it.each(Object.keys(samples))('%s has the keys of the table, in order', (name) => {
    expect(Object.keys(samples[name])).toEqual(table[name]);
  });
});
