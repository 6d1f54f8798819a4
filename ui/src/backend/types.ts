// Records the backend answers and takes, as the page receives and sends them.
// Their keys, in the backend's order, are also listed in app/record_fields.json,
// which a test on each side holds against the code.

export interface Entry {
  name: string;
  path: string;
  is_dir: boolean;
  size: number;
  modified: number;
  created: number;
  hidden: boolean;
  system: boolean;
  readonly: boolean;
  is_link: boolean;
  ext: string;
  /** A link whose target can't be reached (absent from records made by the page). */
  broken_link?: boolean;
  /** Content search results: the first line holding the text, trimmed around it. */
  line?: string;
}

export type DriveKind = 'removable' | 'fixed' | 'network' | 'cd' | 'ram' | 'unknown';

export interface Drive {
  path: string;
  label: string;
  kind: DriveKind;
  total: number;
  free: number;
}

export interface Place {
  id: string;
  label: string;
  path: string;
}

/** An item in the Trash; `id` names it to trash_restore and trash_delete. */
export interface TrashItem {
  id: string;
  name: string;
  folder: string; // where it was deleted from
  deleted: number; // ms since 1970
  is_dir: boolean;
}

/** The handle of one undo journal entry. */
export interface UndoRef {
  id: number;
  label: string;
}

/** One entry of the undo history (`undo_history`), newest first. */
export interface HistoryEntry {
  id: number;
  label: string;
  /** When the change was made, milliseconds since 1970. */
  time: number;
  /** How many items the change touched. */
  items: number;
  /** Why nothing of it can be undone any more, or null while something can. */
  gone: string | null;
}

/** The `undo_history` answer: its entries, and what the user should know about the history kept on disk. */
export interface UndoHistory {
  entries: HistoryEntry[];
  problem: string | null;
}

export type JobKind = 'copy' | 'move' | 'trash' | 'delete' | 'extract' | 'compress' | 'sync';
export type ConflictPolicy = 'replace' | 'keep_both' | 'skip' | 'merge';

/** A request for a long file operation (`queue_job`). */
export interface JobSpec {
  kind: JobKind;
  sources?: string[];
  dest?: string | null;
  policy?: ConflictPolicy | null;
  members?: string[];
  rels?: string[];
  label?: string;
  /** Answers for single targets that exist ([target path, policy]), over `policy`. */
  choices?: [string, ConflictPolicy][];
  /** Read each copied file back from the disk and compare it ("Verify copies"). */
  verify?: boolean;
}

/** The states of a job, in the order a job goes through them; the last three are final. */
export const JOB_STATES = ['queued', 'running', 'done', 'error', 'cancelled'] as const;
export type JobState = (typeof JOB_STATES)[number];

/** The payload of every `job` event. */
export interface JobEvent {
  id: number;
  label: string;
  state: JobState;
  done: number;
  total: number;
  current: string;
  error: string | null;
  undo: UndoRef | null;
  dest: string | null;
  /** While running: "paused" while the user holds it, "verifying" while it reads copies back; absent otherwise. */
  phase?: 'paused' | 'verifying';
}

/** A job that waits its turn, or one a killed process left ("interrupted"): the `job_queue` event's items. */
export interface QueuedJob {
  id: number;
  label: string;
  state: 'waiting' | 'interrupted';
  dest: string | null;
  verify: boolean;
}

/** One member of an archive (`archive_list`). */
export interface ArchiveMember {
  path: string;
  is_dir: boolean;
  size: number;
  /** As the archive tool printed it ("Jan 15 10:30"), or empty. */
  modified: string;
}

/** The options of one search (`search_start`). */
export interface SearchOpts {
  name: string;
  content?: string;
  hidden?: boolean;
  max_results?: number | null;
}

/**
 * An order the page asks a listing's backend to work out (`list_dir`'s
 * `order`): folders first, then by `by`, then by name, reversed when
 * descending but folders first. Names compare by their keys: `weights` is
 * the key character of each printable ASCII character from U+0020,
 * `digit` the mark before each run of digits (see NameKeys).
 */
export interface ListingOrder {
  by: 'name' | 'type' | 'modified';
  desc: boolean;
  weights: number[];
  digit: number;
}

/** The payload of every `search` event: a batch of results, or the final count. */
export interface SearchEvent {
  id: number;
  entries: Entry[];
  done: boolean;
  found: number;
}

/**
 * The payload of every `folder` event: what changed in a watched folder since
 * its last event (entries added or changed, paths removed), or `reload` when
 * changes were lost, or `gone` when the folder itself no longer exists.
 * `fallback`: the folder is no longer watched; its page looks by itself.
 */
export interface FolderEvent {
  folder: string;
  changed: Entry[];
  removed: string[];
  reload: boolean;
  gone: boolean;
  fallback: boolean;
}

export interface FolderSize {
  bytes: number;
  files: number;
  dirs: number;
}

export interface Checksums {
  md5: string;
  sha1: string;
  sha256: string;
  sha512: string;
  crc32: string;
  size: number;
}

export type CompareStatus = 'same' | 'left_only' | 'right_only' | 'left_newer' | 'right_newer' | 'different';

export interface CompareRow {
  rel: string;
  is_dir: boolean;
  status: CompareStatus;
  left_size: number | null;
  right_size: number | null;
  left_modified: number | null;
  right_modified: number | null;
}

/** An item whose name is taken where a copy or move puts it (`merge_conflicts`). */
export interface MergeConflict {
  /** Its path below the destination ("Photos/a.jpg"). */
  rel: string;
  is_dir: boolean;
  size: number;
  modified: number;
  dest_is_dir: boolean;
  dest_size: number;
  dest_modified: number;
}

export type EncodingLabel = 'UTF-8' | 'UTF-8 (BOM)' | 'UTF-16 LE' | 'UTF-16 BE' | 'Windows-1252' | 'binary';

export interface TextHead {
  text: string;
  encoding: EncodingLabel;
  truncated: boolean;
  binary: boolean;
  size: number;
}

export interface HexChunk {
  offset: number;
  bytes: number[];
  size: number;
}
