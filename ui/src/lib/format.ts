// Sizes, dates and counts as the page writes them everywhere. Pure.
import { pageLocale } from './locale';

const UNITS = ['KB', 'MB', 'GB', 'TB', 'PB'];

/** "1023 B", "1.5 KB", "10 KB", "1024 KB", "5.0 TB"; beyond PB stays in PB. */
export function formatSize(n: number): string {
  if (n < 1024) return `${n} B`;
  let value = n / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${UNITS[unit]}`;
}

const dateFormats = new Map<string, [Intl.DateTimeFormat, Intl.DateTimeFormat]>();

function formatsFor(locale?: string, timeZone?: string): [Intl.DateTimeFormat, Intl.DateTimeFormat] {
  locale ??= pageLocale();
  const key = `${locale}|${timeZone ?? ''}`;
  let pair = dateFormats.get(key);
  if (!pair) {
    pair = [
      new Intl.DateTimeFormat(locale, { year: 'numeric', month: 'short', day: 'numeric', timeZone }),
      new Intl.DateTimeFormat(locale, { hour: 'numeric', minute: '2-digit', timeZone }),
    ];
    dateFormats.set(key, pair);
  }
  return pair;
}

/**
 * The date and time of milliseconds since 1970 in the user's locale
 * ("Mar 4, 2025 9:05 AM" in US English); empty for 0 or an absent time.
 * Locale and time zone are the user's unless given.
 */
export function formatDate(ms: number | null | undefined, locale?: string, timeZone?: string): string {
  if (!ms) return '';
  const [date, time] = formatsFor(locale, timeZone);
  return `${date.format(ms)} ${time.format(ms)}`;
}

/** "1 item", "2 items", "1,234 items"; the plural defaults to the word plus "s". */
export function countNoun(n: number, word: string, plural = word + 's', locale?: string): string {
  return `${formatCount(n, locale)} ${n === 1 ? word : plural}`;
}

/** A count with the locale's group separators ("100,000"), never the C locale's bare digits. */
export function formatCount(n: number, locale?: string): string {
  return n.toLocaleString(locale ?? pageLocale());
}
