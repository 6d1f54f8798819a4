// The locale the page sorts and writes numbers in. Pure.
//
// A process started under the C or POSIX locale (the default of many servers
// and containers) hands the web engine a locale such as "en-US-u-va-posix"
// or an undetermined one, whose collation is case-sensitive code-point order
// and whose numbers have no group separators. Those are a missing choice,
// not a wish: the page then uses US English instead.

export const FALLBACK_LOCALE = 'en-US';

/** Whether a resolved locale tag stands for the C/POSIX locale or none at all. */
export function isPosixLocale(tag: string): boolean {
  const t = tag.toLowerCase();
  return t === '' || t === 'c' || t === 'posix' || t === 'und' || t === 'root' || t.startsWith('und-') || /(^|[-_])(posix)($|[-_])/.test(t) || t.startsWith('c-') || t.startsWith('c.');
}

/** The given locale tag, or the fixed fallback when it is C/POSIX-like. */
export function usableLocale(tag: string): string {
  return isPosixLocale(tag) ? FALLBACK_LOCALE : tag;
}

let chosen: string | undefined;

/** The engine's default locale unless it is C/POSIX-like; then US English. */
export function pageLocale(): string {
  if (chosen === undefined) {
    let tag = '';
    try {
      tag = new Intl.NumberFormat().resolvedOptions().locale;
      // The collator's default can differ from the number format's.
      const coll = new Intl.Collator().resolvedOptions().locale;
      if (isPosixLocale(coll)) tag = '';
    } catch {
      tag = '';
    }
    chosen = usableLocale(tag);
  }
  return chosen;
}
