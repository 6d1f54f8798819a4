// The undo history panel's words and focus rule. Pure.
import type { HistoryEntry } from '../backend/types';
import { countNoun, formatDate } from './format';

export interface HistoryRowText {
  label: string;
  /** "3 items · Mar 4, 2025 9:05 AM" */
  meta: string;
  /** Why the entry can't be undone any more, or null. */
  gone: string | null;
  /** What the row's Undo button says to a screen reader. */
  action: string;
}

export function historyRowText(entry: HistoryEntry, locale?: string, timeZone?: string): HistoryRowText {
  const when = formatDate(entry.time, locale, timeZone);
  return {
    label: entry.label,
    meta: when === '' ? countNoun(entry.items, 'item') : `${countNoun(entry.items, 'item')} · ${when}`,
    gone: entry.gone,
    action: `Undo ${entry.label}`,
  };
}

/**
 * After the entry `removed` left the list `before` (ids, newest first), the
 * entry whose row takes the focus: the one that took its place (the next
 * older), else the one above it, else none.
 */
export function focusAfterRemoval(before: readonly number[], after: readonly number[], removed: number): number | null {
  if (after.length === 0) return null;
  const at = before.indexOf(removed);
  const older = at < 0 ? [] : before.slice(at + 1);
  const next = older.find((id) => after.includes(id));
  if (next !== undefined) return next;
  const newer = at < 0 ? [] : before.slice(0, at).reverse();
  return newer.find((id) => after.includes(id)) ?? after[0];
}
