// The demo backend: a made-up folder tree inside the page, so that the page
// also runs without Tessel (the Vite dev server, a page opened from disk).
// It answers the browsing commands; the rest answer a plain message.
import { Listeners, type Channel, type DropHandler, type EventHandler, type Transport } from './transport';
import type { Drive, Entry, Place } from './types';

const HOME = '/home/demo';
const DAY = 86_400_000;
const BASE_TIME = Date.UTC(2024, 4, 14, 9, 30);

// Folder path → its children: a name ending in "/" is a folder, else a file
// with its size.
const TREE: Record<string, [string, number][]> = {
  '/': [['home/', 0], ['media/', 0], ['tmp/', 0]],
  '/home': [['demo/', 0]],
  '/media': [],
  '/tmp': [['session.lock', 0]],
  [HOME]: [
    ['Desktop/', 0], ['Documents/', 0], ['Downloads/', 0], ['Music/', 0], ['Pictures/', 0], ['Videos/', 0],
    ['.profile', 807], ['notes.txt', 1_422],
  ],
  [`${HOME}/Desktop`]: [['todo.md', 318]],
  [`${HOME}/Documents`]: [
    ['Projects/', 0], ['budget-2024.xlsx', 48_213], ['letter.docx', 23_704], ['manual.pdf', 2_481_920],
    ['recipes.txt', 5_130], ['data.csv', 12_008],
  ],
  [`${HOME}/Documents/Projects`]: [['tessel/', 0], ['readme.md', 2_204]],
  [`${HOME}/Documents/Projects/tessel`]: [['main.cpp', 8_312], ['index.html', 1_024], ['style.css', 6_544]],
  [`${HOME}/Downloads`]: [['photos.zip', 18_874_368], ['setup.tar.gz', 7_340_032], ['font.ttf', 184_320]],
  [`${HOME}/Music`]: [['morning.mp3', 4_718_592], ['evening.flac', 31_457_280]],
  [`${HOME}/Pictures`]: [['beach.jpg', 3_145_728], ['diagram.svg', 14_336], ['logo.png', 40_960]],
  [`${HOME}/Videos`]: [['holiday.mp4', 157_286_400]],
};

function parentOf(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut <= 0 ? '/' : path.slice(0, cut);
}

function join(dir: string, name: string): string {
  return dir === '/' ? `/${name}` : `${dir}/${name}`;
}

function entryFor(dir: string, spec: string, index: number): Entry {
  const isDir = spec.endsWith('/');
  const name = isDir ? spec.slice(0, -1) : spec;
  const dot = name.lastIndexOf('.');
  const size = TREE[dir]?.find(([n]) => n === spec)?.[1] ?? 0;
  const modified = BASE_TIME - (index * 7 + name.length) * DAY;
  return {
    name,
    path: join(dir, name),
    is_dir: isDir,
    size: isDir ? 0 : size,
    modified,
    created: modified - 30 * DAY,
    hidden: name.startsWith('.'),
    system: false,
    readonly: false,
    is_link: false,
    ext: isDir || dot <= 0 ? '' : name.slice(dot + 1).toLowerCase(),
  };
}

function notFound(): never {
  throw 'The system cannot find the path specified. (os error 3)';
}

function str(args: Record<string, unknown>, key: string, command: string): string {
  const v = args[key];
  if (typeof v !== 'string') throw `invalid args \`${key}\` for command \`${command}\``;
  return v;
}

export class DemoTransport implements Transport {
  readonly kind = 'demo' as const;
  private readonly events = new Listeners<Channel, EventHandler>();

  async call(command: string, args: Record<string, unknown>): Promise<unknown> {
    switch (command) {
      case 'list_dir': {
        const path = str(args, 'path', command);
        const children = TREE[path] ?? notFound();
        const hidden = args.hidden === true;
        return children.map(([spec], i) => entryFor(path, spec, i)).filter((e) => hidden || !e.hidden);
      }
      case 'stat': {
        const path = str(args, 'path', command);
        if (path === '/') return { ...entryFor('/', 'home/', 0), name: '/', path: '/' };
        const parent = parentOf(path);
        const name = path.slice(path.lastIndexOf('/') + 1);
        const index = TREE[parent]?.findIndex(([n]) => n === name || n === `${name}/`) ?? -1;
        if (index < 0) notFound();
        return entryFor(parent, TREE[parent][index][0], index);
      }
      case 'drives':
        return [
          { path: '/', label: 'Local Disk', kind: 'fixed', total: 512_110_190_592, free: 201_326_592_000 },
          { path: '/media', label: 'USB drive', kind: 'removable', total: 31_914_983_424, free: 30_064_771_072 },
        ] satisfies Drive[];
      case 'places':
        return ['Home', 'Desktop', 'Documents', 'Downloads', 'Pictures', 'Music', 'Videos'].map(
          (label): Place => ({
            id: label.toLowerCase(),
            label,
            path: label === 'Home' ? HOME : `${HOME}/${label}`,
          }),
        );
      case 'launch_args':
        return [];
      case 'undo_list':
        return [];
      case 'undo_history':
        return { entries: [], problem: null };
      // The demo runs no jobs.
      case 'job_queue':
        return [];
      case 'job_settings':
        return null;
      // The demo's Trash is empty.
      case 'trash_list':
        return [];
      case 'conflicts': {
        const dest = str(args, 'dest', command);
        const sources = Array.isArray(args.sources) ? (args.sources as string[]) : [];
        const names = new Set((TREE[dest] ?? []).map(([n]) => n.replace(/\/$/, '')));
        return sources.map((s) => s.slice(s.lastIndexOf('/') + 1)).filter((n) => names.has(n));
      }
      case 'merge_conflicts': {
        const dest = str(args, 'dest', command);
        const sources = Array.isArray(args.sources) ? (args.sources as string[]) : [];
        const there = new Map((TREE[dest] ?? []).map(([n]) => [n.replace(/\/$/, ''), n.endsWith('/')]));
        return sources
          .map((s) => s.slice(s.lastIndexOf('/') + 1))
          .filter((n) => there.has(n))
          .map((n) => ({ rel: n, is_dir: false, size: 0, modified: 0, dest_is_dir: there.get(n), dest_size: 0, dest_modified: 0 }));
      }
      default:
        throw 'This is not available in the demo.';
    }
  }

  listen(channel: Channel, handler: EventHandler): () => void {
    return this.events.add(channel, handler);
  }

  // The demo has no real files to show.
  assetUrl(_path: string): string {
    return 'data:,';
  }

  async pickFolder(): Promise<string | null> {
    return null;
  }

  onFileDrop(_handler: DropHandler): () => void {
    return () => {};
  }
}
