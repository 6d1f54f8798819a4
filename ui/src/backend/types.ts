// Records the backend answers, as the page receives them.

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
}

export interface Drive {
  path: string;
  label: string;
  kind: 'removable' | 'fixed' | 'network' | 'cd' | 'ram' | 'unknown';
  total: number;
  free: number;
}

export interface Place {
  id: string;
  label: string;
  path: string;
}

export interface UndoRef {
  id: number;
  label: string;
}

// Records whose fields belong to the areas that define them; the wrappers
// pass them through unchanged.
export type JobSpec = Record<string, unknown>;
export type SearchOpts = Record<string, unknown>;
export type FolderSize = Record<string, unknown>;
export type Checksums = Record<string, unknown>;
export type CompareRow = Record<string, unknown>;
export type ArchiveMember = Record<string, unknown>;
export type TextHead = Record<string, unknown>;
export type HexChunk = Record<string, unknown>;
