// The synthetic rows of a list: drives on "This PC" and the members of an
// archive. Pure.
import type { Drive, Entry } from '../backend/types';
import { isWinPath } from './paths';

export interface DriveRow extends Entry {
  drive: { total: number; free: number; kind: Drive['kind'] };
}

export interface MemberRow extends Entry {
  inArchive: string;
}

export interface ArchiveItem {
  path: string;
  is_dir: boolean;
  size: number;
  modified: string;
}

/**
 * "Local Disk (C:)" for a drive letter; for a mount point the whole mount
 * point in the parentheses ("Backup (/mnt/backup)"), since its first two
 * characters would say nothing.
 */
export function driveName(d: Pick<Drive, 'label' | 'path'>): string {
  const where = isWinPath(d.path) ? d.path.slice(0, 2) : d.path;
  return `${d.label} (${where})`;
}

/**
 * A drive's name in the sidebar: "Local Disk (C:)" for a drive letter; for
 * a mount point its label alone (the backend names an unlabelled one by its
 * mount folder), the whole mount point being the item's tooltip.
 */
export function driveLabel(d: Pick<Drive, 'label' | 'path'>): string {
  return isWinPath(d.path) ? driveName(d) : d.label;
}

export function driveRow(d: Drive): DriveRow {
  return {
    name: driveName(d),
    path: d.path,
    is_dir: true,
    size: Math.max(0, d.total - d.free),
    modified: 0,
    created: 0,
    hidden: false,
    system: false,
    readonly: false,
    is_link: false,
    ext: '',
    drive: { total: d.total, free: d.free, kind: d.kind },
  };
}

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

/**
 * The time of a listing's "Jan 15 10:30" or "Jan 15 2023" as milliseconds,
 * local time; a time of day means the last such date not in the future.
 * 0 when the text does not parse.
 */
export function parseListingTime(text: string, now: Date = new Date()): number {
  const m = /^([A-Za-z]{3})\s+(\d{1,2})\s+(?:(\d{1,2}):(\d{2})|(\d{4}))$/.exec(text.trim());
  if (!m) return 0;
  const month = MONTHS.indexOf(m[1].toLowerCase());
  const day = Number(m[2]);
  if (month < 0 || day < 1 || day > 31) return 0;
  if (m[5] !== undefined) {
    const t = new Date(Number(m[5]), month, day).getTime();
    return t > 0 ? t : 0;
  }
  const [h, min] = [Number(m[3]), Number(m[4])];
  if (h > 23 || min > 59) return 0;
  let d = new Date(now.getFullYear(), month, day, h, min);
  if (d.getTime() > now.getTime() + 86_400_000) d = new Date(now.getFullYear() - 1, month, day, h, min);
  return d.getTime();
}

/** The direct children of `inner` ("" for the top) among an archive's items, in listing order. */
export function memberRows(archive: string, items: readonly ArchiveItem[], inner: string): MemberRow[] {
  const prefix = inner === '' ? '' : inner + '/';
  const out: MemberRow[] = [];
  for (const it of items) {
    if (!it.path.startsWith(prefix) || it.path.length <= prefix.length) continue;
    if (it.path.indexOf('/', prefix.length) >= 0) continue;
    const name = it.path.slice(it.path.lastIndexOf('/') + 1);
    const dot = name.lastIndexOf('.');
    out.push({
      name,
      path: it.path,
      is_dir: it.is_dir,
      size: it.size,
      modified: parseListingTime(it.modified ?? ''),
      created: 0,
      hidden: false,
      system: false,
      readonly: true,
      is_link: false,
      ext: !it.is_dir && dot > 0 ? name.slice(dot + 1).toLowerCase() : '',
      inArchive: archive,
    });
  }
  return out;
}
