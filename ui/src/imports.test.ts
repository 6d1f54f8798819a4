// The page's import graph, read by dpdm (a tool made for it): no two modules
// import each other, directly or around a circle, and every import between
// folders of src/ follows the layer table below. Imports of types only are
// left out (`transform`), since they vanish from the built page.
import { parseCircular, parseDependencyTree, type Dependency, type DependencyTree } from 'dpdm';
import { describe, expect, it } from 'vitest';

const ui = decodeURIComponent(new URL('..', import.meta.url).pathname);

// The folders of src/ and what each may import besides itself. A file at the
// top of src/ belongs to '.', the views and the state they share; main.ts
// alone stands above everything, since it wires the parts together at
// start-up. The low layers (lib, backend, model, the command registry)
// import no view. The feature folders build on the views and never on each
// other: they meet through the registry (commands/), where each registers
// its entries, and through what main.ts hands in.
const LOW = ['lib', 'backend', 'model', 'commands'];
const FEATURE = ['.', ...LOW];
const MAY_IMPORT: Record<string, string[]> = {
  lib: [],
  backend: [],
  model: ['lib', 'backend'],
  commands: ['lib'],
  '.': LOW,
  ops: FEATURE,
  search: FEATURE,
  preview: FEATURE,
  keyboard: FEATURE,
  'main.ts': ['.', ...LOW, 'ops', 'search', 'preview', 'keyboard'],
};

/** The layer a file of src/ belongs to: its folder, '.' at the top, or main.ts. */
function layerOf(file: string): string {
  const rest = file.replace(/^src\//, '');
  if (rest === 'main.ts') return 'main.ts';
  const slash = rest.indexOf('/');
  return slash < 0 ? '.' : rest.slice(0, slash);
}

/** Every import between two layers that the table doesn't allow, as "from -> to". */
function arrowsAgainst(tree: DependencyTree, table: Record<string, string[]>): string[] {
  const wrong: string[] = [];
  for (const [file, deps] of Object.entries(tree)) {
    if (!file.startsWith('src/')) continue;
    const from = layerOf(file);
    for (const dep of deps ?? []) {
      if (dep.id === null || !dep.id.startsWith('src/')) continue;
      const to = layerOf(dep.id);
      if (to !== from && !(table[from] ?? []).includes(to)) wrong.push(`${file} -> ${dep.id}`);
    }
  }
  return wrong;
}

/** The layers of the table that can reach themselves again through it. */
function loopsIn(table: Record<string, string[]>): string[] {
  const reaches = (from: string, target: string, seen = new Set<string>()): boolean =>
    (table[from] ?? []).some((to) => to === target || (!seen.has(to) && (seen.add(to), reaches(to, target, seen))));
  return Object.keys(table).filter((layer) => reaches(layer, layer));
}

// Parsed once, for both checks of the page's own graph.
let parsed: Promise<DependencyTree> | null = null;
const pageTree = () =>
  (parsed ??= parseDependencyTree(['src/**/*.ts'], { cwd: ui, context: ui, transform: true, include: /src\//, exclude: /node_modules/ }));

describe('the page import graph', () => {
  it('has no cycle', async () => {
    const tree = await pageTree();
    expect(Object.keys(tree).length).toBeGreaterThan(40);
    expect(parseCircular(tree)).toEqual([]);
  }, 60_000);

  it('has no arrow against the layer table, which places every folder', async () => {
    const tree = await pageTree();
    const layers = new Set(Object.keys(tree).filter((f) => f.startsWith('src/')).map(layerOf));
    expect([...layers].filter((l) => !(l in MAY_IMPORT))).toEqual([]);
    expect(arrowsAgainst(tree, MAY_IMPORT)).toEqual([]);
  }, 60_000);

  it('allows no loop among the folders', () => {
    expect(loopsIn(MAY_IMPORT)).toEqual([]);
  });
});

describe('the layer check', () => {
  // A small graph with one file per layer, and the arrows each case adds.
  const graph = (arrows: [string, string][]): DependencyTree => {
    const tree: Record<string, Dependency[]> = {};
    for (const [from, to] of arrows) (tree[from] ??= []).push({ issuer: from, request: to, kind: 'StaticImport' as Dependency['kind'], id: to });
    return tree;
  };
  it.each([
    { name: 'inside one folder', arrows: [['src/ops/flows.ts', 'src/ops/transfer.ts']], wrong: [] },
    { name: 'a view on the model', arrows: [['src/list.ts', 'src/model/rows.ts']], wrong: [] },
    { name: 'main.ts on a feature', arrows: [['src/main.ts', 'src/ops/drag.ts']], wrong: [] },
    { name: 'a feature on the registry', arrows: [['src/search/commands.ts', 'src/commands/context.ts']], wrong: [] },
    { name: 'outside src/', arrows: [['src/lib/a.ts', 'node_modules/x/index.js']], wrong: [] },
    { name: 'lib on a view', arrows: [['src/lib/a.ts', 'src/list.ts']], wrong: ['src/lib/a.ts -> src/list.ts'] },
    { name: 'a view on a feature', arrows: [['src/list.ts', 'src/ops/drag.ts']], wrong: ['src/list.ts -> src/ops/drag.ts'] },
    { name: 'a feature on another', arrows: [['src/search/a.ts', 'src/ops/jobs.ts']], wrong: ['src/search/a.ts -> src/ops/jobs.ts'] },
    { name: 'the registry on a view', arrows: [['src/commands/a.ts', 'src/state.ts']], wrong: ['src/commands/a.ts -> src/state.ts'] },
    { name: 'a folder not in the table', arrows: [['src/extra/a.ts', 'src/lib/b.ts']], wrong: ['src/extra/a.ts -> src/lib/b.ts'] },
  ] as { name: string; arrows: [string, string][]; wrong: string[] }[])('$name', ({ arrows, wrong }) => {
    expect(arrowsAgainst(graph(arrows), MAY_IMPORT)).toEqual(wrong);
  });

  it('finds a loop the table would allow', () => {
    expect(loopsIn({ a: ['b'], b: ['c'], c: ['a'], d: ['a'] }).sort()).toEqual(['a', 'b', 'c']);
  });
});
