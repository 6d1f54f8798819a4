// The filter language of the quick filter and the folder filter: patterns
// separated by ";" or ",", each a glob ("*" any run, "?" one character)
// matched against the whole name, or plain text found anywhere in it; a piece
// starting with "-" excludes. Case never matters and every text is a valid
// filter. The backend has the same rules (core/wildcard/wildcard.cpp); both
// are tested against core/wildcard/wildcard_cases.json. Pure: no DOM, no state.

// The Unicode White_Space set, trimmed the same way on both sides.
const SPACE = "[\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]";
const TRIM = new RegExp(`^${SPACE}+|${SPACE}+$`, "g");

const isGlob = (pattern: string): boolean => pattern.includes("*") || pattern.includes("?");

/** Whole-name glob match of two already lower-cased texts; "?" takes one UTF-16 unit. */
export function wildcardMatch(pattern: string, name: string): boolean {
  let p = 0;
  let n = 0;
  let star = -1; // pattern position of the last "*"
  let starN = 0; // name position that "*" matched from
  while (n < name.length) {
    if (p < pattern.length) {
      const pc = pattern[p];
      if (pc === "?" || pc === name[n]) {
        p++;
        n++;
        continue;
      }
      if (pc === "*") {
        star = p++;
        starN = n;
        continue;
      }
    }
    if (star < 0) return false;
    p = star + 1;
    n = ++starN;
  }
  while (p < pattern.length && pattern[p] === "*") p++;
  return p === pattern.length;
}

/** Lower-cases both; a glob when the pattern holds "*" or "?", else a substring test. */
export function matchesPattern(pattern: string, name: string): boolean {
  const p = pattern.toLowerCase();
  const n = name.toLowerCase();
  return isGlob(p) ? wildcardMatch(p, n) : n.includes(p);
}

/**
 * The list rule as a test of names, the filter read once: exclusions first,
 * then any inclusion; no pieces lets everything through. For a list of a
 * million names, reading the filter again for each name cost more than
 * matching.
 */
export function compileFilter(filter: string): (name: string) => boolean {
  const include: string[] = [];
  const exclude: string[] = [];
  for (const raw of filter.split(/[;,]/)) {
    const piece = raw.replace(TRIM, "");
    if (piece === "") continue;
    if (piece.length > 1 && piece.startsWith("-")) exclude.push(piece.slice(1).toLowerCase());
    else include.push(piece.toLowerCase());
  }
  const test = (p: string, n: string): boolean => (isGlob(p) ? wildcardMatch(p, n) : n.includes(p));
  return (name) => {
    const n = name.toLowerCase();
    if (exclude.some((p) => test(p, n))) return false;
    return include.length === 0 || include.some((p) => test(p, n));
  };
}

/** The list rule for one name (see compileFilter). */
export function matchesFilter(filter: string, name: string): boolean {
  return compileFilter(filter)(name);
}
