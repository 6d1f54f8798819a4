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

describe("wildcardMatch", () => {
  it("stays fast with many stars on a long name", () => {
    const pattern = "a*".repeat(200);
    const name = "a".repeat(5000);
    expect(wildcardMatch(pattern + "b", name)).toBe(false);
    expect(wildcardMatch(pattern, name)).toBe(true);
  });
});
