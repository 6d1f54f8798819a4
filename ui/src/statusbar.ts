// The status bar of the active tab: counts, the selection's size, the active
// filters and switches as pills, free space, the jobs button and the mode.
import type { Drive } from './backend/types';
import { commands } from './commands/context';
import { el } from './dom';
import { icon } from './icons';
import { countNoun, formatSize } from './lib/format';
import { isWinPath, sameVolume } from './lib/paths';
import { visibleSelection } from './model/selection';
import { subscribe } from './model/store';
import { activeJobCount } from './model/jobs';
import { frame } from './regions';
import { contextNow, activeTab, currentDir, page, type Tab } from './state';

/** The selection's total: file sizes plus the calculated sizes of folders. */
export function selectionBytes(tab: Tab): number {
  let total = 0;
  for (const row of visibleSelection(tab)) {
    if (!row.is_dir) total += row.size;
    else {
      const size = tab.sizes.get(row.path);
      if (size !== undefined && size >= 0) total += size;
    }
  }
  return total;
}

/**
 * The drive a folder lies on. A drive letter or share names the volume; a
 * forward-slash path lies on the mount point that is its longest prefix.
 */
export function driveOf(folder: string, list: Drive[]): Drive | null {
  if (isWinPath(folder)) return list.find((d) => isWinPath(d.path) && sameVolume(d.path, folder)) ?? null;
  let best: Drive | null = null;
  for (const d of list) {
    if (isWinPath(d.path)) continue;
    const root = d.path.endsWith('/') ? d.path : `${d.path}/`;
    const inside = folder === d.path || folder.startsWith(root);
    if (inside && (best === null || d.path.length > best.path.length)) best = d;
  }
  return best;
}

// The drive's short name: its letter and colon, or the mount point.
const driveShort = (d: Drive): string => (isWinPath(d.path) ? d.path.slice(0, 2) : d.path);

/** Redraws the status bar. */
export function renderStatus(): void {
  const bar = frame.status;
  if (!bar || page.panes.length === 0) return;
  const tab = activeTab();
  const parts: (HTMLElement | null)[] = [el('span.st-count', null, countNoun(tab.rows.length, 'item'))];
  const chosen = visibleSelection(tab);
  if (chosen.length > 0) {
    const bytes = selectionBytes(tab);
    parts.push(el('span.st-sel', null, `${countNoun(chosen.length, 'item')} selected${bytes > 0 ? ` · ${formatSize(bytes)}` : ''}`));
  }
  if (tab.filter !== '') parts.push(el('span.pill', null, `Filter: ${tab.filter}`));
  if (page.settings.hidden) parts.push(el('span.pill', null, 'Hidden files shown'));
  const clip = page.clipboard;
  if (clip && clip.paths.length > 0) parts.push(el('span.pill', null, `${clip.cut ? 'Cut' : 'Copied'}: ${countNoun(clip.paths.length, 'item')}`));
  parts.push(el('span.st-gap'));
  const dir = currentDir(tab);
  const drive = dir === null ? null : driveOf(dir, page.drives);
  if (drive) parts.push(el('span.st-free', null, `${formatSize(drive.free)} free on ${driveShort(drive)}`));
  const jobs = activeJobCount(page.jobs);
  parts.push(
    el(
      'button.st-jobs',
      {
        type: 'button',
        class: jobs > 0 ? 'busy' : '',
        title: 'Jobs',
        // The jobs panel is a command of its own once it is built.
        disabled: !commands.enabled('jobs.panel', contextNow()),
        onclick: () => commands.run('jobs.panel', contextNow()),
      },
      el('span.st-ico', { html: icon('queue') }),
      jobs > 0 ? `${countNoun(jobs, 'job')} running` : 'Jobs',
    ),
    el('span.mode-tag', null, page.settings.advanced ? 'Advanced' : 'Simple'),
  );
  bar.replaceChildren(...parts.filter((p): p is HTMLElement => p !== null));
}

export function installStatusBar(): void {
  subscribe('status', renderStatus);
}
