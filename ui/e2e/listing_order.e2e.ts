// The order the backend works out for a listing (list_dir's "order") must be
// exactly the page's own sort: the page shows it without sorting again.
// Real folders, the real executable, the page's own sort to compare with.
import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { expandListing, type WireListing } from '../src/backend/wire';
import type { ListingOrder } from '../src/backend/types';
import { NameKeys, inOrder, listingOrder, makeCollator, sortEntries, type SortKey } from '../src/lib/sort';
import { makeFixture, runTessel, type Fixture } from './support';

let fx: Fixture;
const keys = new NameKeys(makeCollator('en-US'));

// Names whose keys tie (case), numbers with leading zeros and of different
// lengths, punctuation that ranks apart from its code, folders, extensions
// that differ in case, and times that tie.
const FILES = [
  'a.txt', 'A.txt', 'file2.txt', 'file02.txt', 'file10.txt', 'file002.TXT', 'file1.md', 'x_y', 'x-y', 'x y', 'x~y',
  'x.y', '.dot', 'Zeta.TXT', 'zeta.txt', '9', '10', '010', '0', '00', 'v1.2.10', 'v1.2.9', 'b', 'B.md', 'no ext',
];
const FOLDERS = ['Docs', 'docs2', 'docs10', '_build', 'a.b'];

async function listWith(folder: string, order: ListingOrder | null): Promise<WireListing> {
  const args = JSON.stringify(order ? { path: folder, hidden: true, order } : { path: folder, hidden: true });
  const out = await runTessel(['call', 'list_dir_columns', args], fx.env);
  if (out.code !== 0) throw new Error(out.stderr);
  return JSON.parse(out.stdout) as WireListing;
}

beforeAll(() => {
  fx = makeFixture();
});

afterAll(() => fx?.cleanup());

describe('the order of a listing worked out by the backend', () => {
  it('is the page sort for every key but size, in both directions', async () => {
    const dir = join(fx.root, 'ordered');
    mkdirSync(dir);
    FILES.forEach((name, i) => {
      writeFileSync(join(dir, name), name);
      // Three files share each time.
      const t = 1_600_000_000 + Math.floor(i / 3) * 60 * ((i % 2) * 2 - 1);
      utimesSync(join(dir, name), t, t);
    });
    for (const name of FOLDERS) mkdirSync(join(dir, name));
    const cases: [SortKey, boolean][] = [
      ['name', false], ['name', true], ['type', false], ['type', true], ['modified', false], ['modified', true],
    ];
    for (const [key, desc] of cases) {
      const wire = await listWith(dir, listingOrder(key, desc, keys));
      const rows = expandListing(wire);
      expect(wire.order, `${key} ${desc}`).toBeDefined();
      const names = inOrder(rows, wire.order!)!.map((r) => r.name);
      expect(names, `${key} ${desc}`).toEqual(sortEntries(rows, key, desc, new Map(), keys).map((r) => r.name));
    }
    // The page asks for none by size (folder sizes are its own), and a plain call gets none.
    expect(listingOrder('size', false, keys)).toBeNull();
    expect((await listWith(dir, null)).order).toBeUndefined();
  });

  it('is left out when a name has no key, and the page sorts such a folder itself', async () => {
    for (const odd of ['Ünïcödé.txt', 'x' + '7'.repeat(230), 'tab\there']) {
      const dir = join(fx.root, `no order ${odd.length}`);
      mkdirSync(dir);
      for (const name of ['a', 'b.txt', odd]) writeFileSync(join(dir, name), name);
      for (const key of ['name', 'type'] as const) {
        expect((await listWith(dir, listingOrder(key, false, keys))).order, `${odd.slice(0, 12)} ${key}`).toBeUndefined();
      }
    }
  });

  it('refuses an order it cannot read, naming the field', async () => {
    const order = listingOrder('name', false, keys)!;
    const bad: [Partial<Record<keyof ListingOrder, unknown>>, string][] = [
      [{ by: 'size' }, 'by'],
      [{ desc: 'yes' }, 'desc'],
      [{ weights: order.weights.slice(1) }, 'weights'],
      [{ weights: order.weights.map(() => 0) }, 'weights'],
      [{ digit: 300 }, 'digit'],
    ];
    for (const [change, field] of bad) {
      const args = JSON.stringify({ path: fx.root, hidden: false, order: { ...order, ...change } });
      const out = await runTessel(['call', 'list_dir_columns', args], fx.env);
      expect(out.code, field).not.toBe(0);
      expect(out.stderr, field).toContain(`field ${field}`);
    }
  });
});
