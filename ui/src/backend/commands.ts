// The command table: one wrapper per backend command, each passing its
// arguments under exactly the keys the command decodes.
import { callBackend } from './api';
import type { ListingReceiver } from './transport';
import type {
  ArchiveMember,
  Checksums,
  CompareRow,
  Drive,
  Entry,
  FolderSize,
  HexChunk,
  JobSpec,
  ListingOrder,
  MergeConflict,
  Place,
  SearchOpts,
  TextHead,
  TrashItem,
  UndoHistory,
  UndoRef,
} from './types';

const call = <T>(command: string, args: Record<string, unknown> = {}) =>
  callBackend(command, args) as Promise<T>;

export const commandTable = {
  // The receiver sees the entries in parts as they arrive, and the order
  // asked for, when the transport carries them so; the answer is the whole
  // list in the folder's order either way.
  listDir: (path: string, hidden: boolean, receiver?: ListingReceiver, order?: ListingOrder | null) =>
    callBackend('list_dir', order ? { path, hidden, order } : { path, hidden }, receiver) as Promise<Entry[]>,
  drives: () => call<Drive[]>('drives'),
  places: () => call<Place[]>('places'),
  stat: (path: string) => call<Entry>('stat', { path }),
  conflicts: (sources: string[], dest: string) => call<string[]>('conflicts', { sources, dest }),
  mergeConflicts: (sources: string[], dest: string) => call<MergeConflict[]>('merge_conflicts', { sources, dest }),
  queue: (spec: JobSpec) => call<number>('queue_job', { spec }),
  cancel: (id: number) => call<null>('cancel_job', { id }),
  renameMany: (pairs: [string, string][]) => call<UndoRef | null>('rename_many', { pairs }),
  newItem: (parent: string, name: string, folder: boolean) =>
    call<UndoRef | null>('new_item', { parent, name, folder }),
  undo: (id?: number | null) => call<string>('undo', { id: id ?? null }),
  undoList: () => call<UndoRef[]>('undo_list'),
  undoHistory: () => call<UndoHistory>('undo_history'),
  undoEntry: (id: number) => call<string>('undo_entry', { id }),
  search: (root: string, opts: SearchOpts) => call<number>('search_start', { root, opts }),
  folderSize: (path: string) => call<FolderSize>('folder_size', { path }),
  checksums: (path: string) => call<Checksums>('checksums', { path }),
  compare: (left: string, right: string, recursive: boolean, byContent: boolean) =>
    call<CompareRow[]>('compare_dirs', { left, right, recursive, byContent }),
  archiveList: (path: string) => call<ArchiveMember[]>('archive_list', { path }),
  extractTemp: (archive: string, member: string) => call<string>('extract_temp', { archive, member }),
  readText: (path: string, max: number) => call<TextHead>('read_text', { path, max }),
  writeText: (path: string, text: string, encoding: string) =>
    call<null>('write_text', { path, text, encoding }),
  readHex: (path: string, offset: number, len: number) => call<HexChunk>('read_hex', { path, offset, len }),
  sniff: (path: string) => call<string>('sniff', { path }),
  officeText: (path: string) => call<string>('office_text', { path }),
  open: (path: string) => call<null>('open_default', { path }),
  openWith: (path: string) => call<null>('open_with', { path }),
  reveal: (path: string) => call<null>('reveal', { path }),
  editExternal: (path: string) => call<null>('edit_external', { path }),
  terminal: (path: string, shell?: string | null) => call<null>('terminal_here', { path, shell: shell ?? null }),
  runCommand: (cwd: string, command: string) => call<null>('run_command', { cwd, command }),
  launchArgs: () => call<string[]>('launch_args'),
  trashList: () => call<TrashItem[]>('trash_list'),
  trashRestore: (ids: string[]) => call<string>('trash_restore', { ids }),
  trashDelete: (ids: string[]) => call<string>('trash_delete', { ids }),
  trashEmpty: () => call<string>('trash_empty'),
  watch: (client: string, paths: string[]) => call<string[]>('watch', { client, paths }),
};

export const {
  listDir,
  drives,
  places,
  stat,
  conflicts,
  mergeConflicts,
  queue,
  cancel,
  renameMany,
  newItem,
  undo,
  undoList,
  undoHistory,
  undoEntry,
  search,
  folderSize,
  checksums,
  compare,
  archiveList,
  extractTemp,
  readText,
  writeText,
  readHex,
  sniff,
  officeText,
  open,
  openWith,
  reveal,
  editExternal,
  terminal,
  runCommand,
  launchArgs,
  trashList,
  trashRestore,
  trashDelete,
  trashEmpty,
  watch,
} = commandTable;
