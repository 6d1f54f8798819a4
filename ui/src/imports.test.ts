// No two modules of the page import each other, directly or around a circle:
// the import graph is read by dpdm, a tool made for it. Imports of types
// only are left out (`transform`), since they vanish from the built page.
import { parseCircular, parseDependencyTree } from 'dpdm';
import { describe, expect, it } from 'vitest';

const ui = decodeURIComponent(new URL('..', import.meta.url).pathname);

describe('the page import graph', () => {
  it('has no cycle', async () => {
    const tree = await parseDependencyTree(['src/**/*.ts'], {
      cwd: ui,
      context: ui,
      transform: true,
      include: /src\//,
      exclude: /node_modules/,
    });
    expect(Object.keys(tree).length).toBeGreaterThan(40);
    expect(parseCircular(tree)).toEqual([]);
  }, 60_000);
});
