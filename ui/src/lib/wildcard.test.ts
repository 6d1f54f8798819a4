import { describe, expect, it } from "vitest";
import cases from "../../../core/wildcard/wildcard_cases.json";
import { matchesFilter, matchesPattern, wildcardMatch } from "./wildcard";

type Row = [string, string, boolean];

// The same table drives the backend's test, so both sides select the same names.
const tables: [string, Row[], (a: string, b: string) => boolean][] = [
  ["wildcardMatch", cases.wildcard as Row[], wildcardMatch],
  ["matchesPattern", cases.pattern as Row[], matchesPattern],
  ["matchesFilter", cases.filter as Row[], matchesFilter],
];

describe.each(tables)("%s", (_name, rows, fn) => {
  it.each(rows)("[%s] vs [%s] → %s", (a, b, want) => {
    expect(fn(a, b)).toBe(want);
  });
});

// The textbook dynamic-programming glob: the oracle for the greedy matcher.
function referenceGlob(p: string, n: string): boolean {
  const m: boolean[][] = Array.from({ length: p.length + 1 }, () => new Array(n.length + 1).fill(false));
  m[0][0] = true;
  for (let i = 1; i <= p.length; i++) {
    for (let j = 0; j <= n.length; j++) {
      if (p[i - 1] === "*") m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
      else if (j > 0) m[i][j] = m[i - 1][j - 1] && (p[i - 1] === "?" || p[i - 1] === n[j - 1]);
    }
  }
  return m[p.length][n.length];
}

describe("wildcardMatch", () => {
  it("agrees with the textbook glob on random short texts", () => {
    let seed = 42;
    const next = (k: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % k;
    };
    const pick = (chars: string, len: number) => Array.from({ length: len }, () => chars[next(chars.length)]).join("");
    for (let round = 0; round < 5000; round++) {
      const p = pick("ab*?", next(7));
      const n = pick("ab", next(9));
      expect(wildcardMatch(p, n), `[${p}] [${n}]`).toBe(referenceGlob(p, n));
    }
  });

  it("stays fast with many stars on a long name", () => {
    const pattern = "a*".repeat(200);
    const name = "a".repeat(5000);
    expect(wildcardMatch(pattern + "b", name)).toBe(false);
    expect(wildcardMatch(pattern, name)).toBe(true);
  });
});
