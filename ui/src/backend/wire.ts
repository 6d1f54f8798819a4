// The compact form a transport may ask for a listing in, and its expansion
// back into the Entry records list_dir answers with. The window's bridge
// and `tessel serve` carry a 100,000-entry folder as columns (the folder
// once, then names, flags and numbers) in about a quarter of the text,
// which is also far quicker to parse than 100,000 objects.
import type { ListingReceiver } from './transport';
import type { Entry } from './types';

/** Commands whose answer may come in the compact form. */
export const WIRE_COMMANDS: ReadonlySet<string> = new Set(['list_dir']);

/** The form the page asks for, named in the request (a header). */
export const WIRE_FORM = 'columns';

/** The command the window's bridge is called with for a listing in that form. */
export const WIRE_FORM_COMMAND = 'list_dir_columns';

/** A listing in columns: entry i is index i of each array. */
export interface WireListing {
  dir: string;
  names: string[];
  paths: [number, string][];
  exts: string[];
  ext: number[];
  flags: number[];
  size: number[];
  /** The times as differences: modified from the entry before, created from its modified. */
  deltas: boolean;
  modified: number[];
  created: number[];
  /** The whole listing's order, when asked for (the last part only). */
  order?: number[];
}

const IS_DIR = 1;
const HIDDEN = 2;
const SYSTEM = 4;
const READONLY = 8;
const IS_LINK = 16;
const BROKEN_LINK = 32;

function isWireListing(v: unknown): v is WireListing {
  return typeof v === 'object' && v !== null && !Array.isArray(v) && Array.isArray((v as WireListing).names);
}

/** The Entry records of a compact listing, in its order; the same as list_dir's plain answer. */
export function expandListing(w: WireListing): Entry[] {
  const { dir, names, exts, ext, flags, size, modified, created, deltas } = w;
  const n = names.length;
  const paths = new Map(w.paths);
  const out: Entry[] = new Array(n);
  let mtime = 0;
  for (let i = 0; i < n; i++) {
    const name = names[i];
    const f = flags[i];
    mtime = deltas ? mtime + modified[i] : modified[i];
    // Fields in list_dir's order, so that every record has the same shape.
    out[i] = {
      name,
      path: paths.get(i) ?? dir + name,
      is_dir: (f & IS_DIR) !== 0,
      size: size[i],
      modified: mtime,
      created: deltas ? mtime + created[i] : created[i],
      hidden: (f & HIDDEN) !== 0,
      system: (f & SYSTEM) !== 0,
      readonly: (f & READONLY) !== 0,
      is_link: (f & IS_LINK) !== 0,
      ext: exts[ext[i]],
      broken_link: (f & BROKEN_LINK) !== 0,
    };
  }
  return out;
}

/**
 * The parts of one listing as they arrive: each expanded and handed to the
 * receiver at once; `whole()` is the list when the last has come.
 */
export class ListingParts {
  private readonly parts: unknown[][] = [];

  constructor(
    private readonly command: string,
    private readonly receiver: ListingReceiver | undefined,
    // The message for a part that is not a listing.
    private readonly unknownForm: string,
  ) {}

  get count(): number {
    return this.parts.length;
  }

  add(answer: unknown): void {
    const value = fromWire(this.command, answer, this.receiver);
    if (!Array.isArray(value)) throw this.unknownForm;
    this.parts.push(value);
    this.receiver?.part?.(value);
  }

  whole(): unknown[] {
    return this.parts.length === 1 ? this.parts[0] : this.parts.flat();
  }
}

/**
 * A command's answer as the page expects it: a compact listing expanded
 * (its order, if it has one, handed to `receiver`), anything else as it came.
 */
export function fromWire(command: string, answer: unknown, receiver?: ListingReceiver): unknown {
  if (!WIRE_COMMANDS.has(command) || !isWireListing(answer)) return answer;
  if (Array.isArray(answer.order)) receiver?.order?.(answer.order);
  return expandListing(answer);
}
