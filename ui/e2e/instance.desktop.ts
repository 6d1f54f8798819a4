// One window per session: later starts hand their folders to it, and other
// programs reach it as the session's file manager. Runs on a private
// session bus (dbus-run-session) under Xvfb.
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeFixture, runTessel, serve, stopChild, TESSEL, type Fixture } from './support';
import { Driver, type Session } from './webdriver';
import { makeFlatFolder } from './data_maker.mjs';

const run = promisify(execFile);

let fx: Fixture;
let driver: Driver;
let s: Session;
let spaced: string; // a folder whose name needs escapes in a URI
let report: string; // a file in it

const ready = "return document.getElementById('app')?.dataset.ready === 'true'";

// The active pane's tabs, the active one, and what it has selected.
interface Tabs {
  paths: (string | null)[];
  active: number;
  selected: string[]; // of the rows drawn
  count: number; // selected in all
  loaded: boolean;
}
// Read from the active pane as drawn: the tab strip (else the one place
// shown), the path bar, the list's busy mark, the selected rows drawn (all of
// a short folder's) and the status bar's count of the selection. `scroll`
// first scrolls the list to its top or its bottom.
const tabsScript = `
  const done = arguments[arguments.length - 1];
  const scroll = arguments[0];
  const pane = document.querySelector('.pane.active');
  const bar = pane.querySelector('.pathbar');
  const here = bar.dataset.kind === 'dir' ? bar.dataset.path : null;
  const strip = [...pane.querySelectorAll('.tabstrip .tab')];
  const paths = strip.length > 0 ? strip.map((t) => t.getAttribute('data-drop')) : [here];
  const active = Math.max(0, strip.findIndex((t) => t.getAttribute('aria-selected') === 'true'));
  const list = pane.querySelector('.list');
  const loaded = list.getAttribute('aria-busy') === 'false';
  const count = Number(/^([\\d,]+) items? selected/.exec(document.querySelector('.st-sel')?.textContent ?? '')?.[1].replace(/,/g, '') ?? 0);
  const read = () => done({ paths, active, loaded, count,
    selected: [...list.querySelectorAll('.row[aria-selected="true"] .nm')].map((r) => here + '/' + r.textContent) });
  if (scroll === null) read();
  else {
    list.scrollTop = scroll === 'top' ? 0 : list.scrollHeight;
    requestAnimationFrame(() => requestAnimationFrame(read));
  }`;

async function tabs(scroll: 'top' | 'bottom' | null = null): Promise<Tabs> {
  return s.executeAsync(tabsScript, [scroll]);
}

// Waits until the active pane has `count` tabs and the newest has loaded.
async function waitForTabs(count: number): Promise<Tabs> {
  const end = Date.now() + 10000;
  for (;;) {
    const t = await tabs();
    if (t.paths.length === count && t.loaded) return t;
    if (Date.now() > end) throw new Error(`expected ${count} tabs: ${JSON.stringify(t)}`);
    await sleep(100);
  }
}

// Back to one tab, so that each test counts from there.
async function closeOtherTabs(): Promise<void> {
  await s.execute(`while (window.tessel.commands.run('tab.close')) {}`);
}

function showItems(method: string, uris: string[]) {
  const list = `[${uris.map((u) => `'${u}'`).join(', ')}]`;
  return run('gdbus', [
    'call', '--session', '--dest', 'org.freedesktop.FileManager1', '--object-path', '/org/freedesktop/FileManager1',
    '--method', `org.freedesktop.FileManager1.${method}`, list, '',
  ], { env: fx.env });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

// The process that holds org.freedesktop.FileManager1.
async function ownerPid(): Promise<number> {
  const owner = await run('gdbus', [
    'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
    '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', 'org.freedesktop.FileManager1',
  ], { env: fx.env });
  return Number(/uint32 (\d+)/.exec(owner.stdout)![1]);
}

async function nameHasOwner(name: string): Promise<boolean> {
  const answer = await run('gdbus', [
    'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
    '--method', 'org.freedesktop.DBus.NameHasOwner', name,
  ], { env: fx.env });
  return answer.stdout.includes('true');
}

// A file manager that takes the name over, as desktop file managers do;
// it prints a line once it holds the name.
const FILE_MANAGER = `
from gi.repository import Gio, GLib
loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.FileManager1', Gio.BusNameOwnerFlags.REPLACE,
                 None, lambda c, n: print('held', flush=True), lambda c, n: loop.quit())
loop.run()
`;

const uriOf = (path: string) => 'file://' + path.split('/').map(encodeURIComponent).join('/');

beforeAll(async () => {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) throw new Error('run on a session bus: dbus-run-session');
  fx = makeFixture();
  spaced = join(fx.root, 'Q3 & 100% #done');
  report = join(spaced, 'Report one.txt');
  mkdirSync(spaced);
  writeFileSync(report, 'figures\n');
  writeFileSync(join(spaced, 'Report two.txt'), 'more figures\n');
  mkdirSync(join(fx.root, 'second'));
  driver = await Driver.start(fx.env);
  s = await driver.session(TESSEL, [fx.folder]);
  await s.waitFor(ready);
});

afterAll(async () => {
  await s?.close().catch(() => {});
  await driver?.stop();
  fx?.cleanup();
});

describe('a later start while the window is open', () => {
  it('opens the folder in a new tab of the window and exits', async () => {
    const second = join(fx.root, 'second');
    const started = await runTessel([second], fx.env);
    expect(started).toEqual({ code: 0, stdout: '', stderr: '' });
    const t = await waitForTabs(2);
    expect(t.paths).toEqual([fx.folder, second]);
    expect(t.active).toBe(1);
    await s.waitFor("return document.title === 'second - Tessel'");
    await closeOtherTabs();
  });

  it('decodes a file: URI with spaces and escapes, and selects a file it names', async () => {
    expect(uriOf(report)).toContain('Q3%20%26%20100%25%20%23done/Report%20one.txt');
    const cases: { arg: string; folder: string; selected: string[] }[] = [
      { arg: uriOf(spaced), folder: spaced, selected: [] },
      { arg: uriOf(report), folder: spaced, selected: [report] },
      { arg: report, folder: spaced, selected: [report] },
      { arg: 'file://localhost' + uriOf(spaced).slice('file://'.length), folder: spaced, selected: [] },
    ];
    for (const c of cases) {
      expect((await runTessel([c.arg], fx.env)).code).toBe(0);
      const t = await waitForTabs(2);
      expect({ arg: c.arg, folder: t.paths[1], selected: t.selected }).toEqual({
        arg: c.arg,
        folder: c.folder,
        selected: c.selected,
      });
      await closeOtherTabs();
    }
  });

  it('resolves a relative folder against where it was started', async () => {
    await run(TESSEL, ['second'], { env: fx.env, cwd: fx.root });
    const t = await waitForTabs(2);
    expect(t.paths[1]).toBe(join(fx.root, 'second'));
    await closeOtherTabs();
  });
});

describe('the file manager service on the session bus', () => {
  it('is held by the window, given up to a file manager that asks for it and taken back after', async () => {
    const tesselPid = await ownerPid();
    expect((await readFile(`/proc/${tesselPid}/cmdline`, 'utf8')).split('\0')).toContain('--automation');
    // Another file manager starting on the desktop asks for the name.
    const other = spawn('/usr/bin/python3', ['-c', FILE_MANAGER], { env: fx.env, stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      await new Promise((resolve) => other.stdout!.once('data', resolve));
      expect(await ownerPid()).toBe(other.pid);
    } finally {
      await stopChild(other);
    }
    for (let i = 0; i < 50 && (await ownerPid().catch(() => 0)) !== tesselPid; i++) await sleep(100);
    expect(await ownerPid()).toBe(tesselPid);
  });

  it('ShowItems opens the item\'s folder with the item selected', async () => {
    expect((await showItems('ShowItems', [uriOf(report)])).stdout.trim()).toBe('()');
    const t = await waitForTabs(2);
    expect(t.paths[1]).toBe(spaced);
    expect(t.selected).toEqual([report]);
    const marked = await s.execute(
      "return [...document.querySelectorAll('.pane[data-pane=\"0\"] .row.sel .nm')].map(e => e.textContent)",
    );
    expect(marked).toEqual(['Report one.txt']);
    await closeOtherTabs();
  });

  it('ShowItems selects every item of one folder in one tab; ShowFolders opens each folder', async () => {
    const two = join(spaced, 'Report two.txt');
    await showItems('ShowItems', [uriOf(report), uriOf(two)]);
    let t = await waitForTabs(2);
    expect(t.selected.sort()).toEqual([report, two]);
    await closeOtherTabs();
    await showItems('ShowFolders', [uriOf(spaced), uriOf(join(fx.root, 'second'))]);
    t = await waitForTabs(3);
    expect(t.paths.slice(1)).toEqual([spaced, join(fx.root, 'second')]);
    await closeOtherTabs();
  });

  it('ShowItems selects every item while the raised window reloads on focus', async () => {
    // The desktop gives the raised window the focus as the request arrives,
    // and the page reloads its panes on focus.
    await s.execute(`
      const show = window.__tesselOpen;
      window.__tesselOpen = (r) => { show(r); window.dispatchEvent(new Event('focus')); };`);
    await sleep(1600); // past the page's pause between two reloads on focus
    // A folder that takes a moment to list: the first load answers while
    // the reload is still on its way.
    const many = makeFlatFolder(join(fx.root, 'many'), { files: 6000, name: (i) => `item ${String(i).padStart(4, '0')}.txt` });
    const wanted = [join(many, 'item 0002.txt'), join(many, 'item 5999.txt')];
    await showItems('ShowItems', wanted.map(uriOf));
    const t = await waitForTabs(2);
    expect(t.paths[1]).toBe(many);
    for (let i = 0; i < 50 && (await tabs()).count < 2; i++) await sleep(100);
    // Two selected, the first at the top of the folder and the last at its end.
    expect((await tabs()).count).toBe(2);
    expect((await tabs('top')).selected).toEqual([wanted[0]]);
    expect((await tabs('bottom')).selected).toEqual([wanted[1]]);
    await closeOtherTabs();
  });

  it('refuses what is not a local file, with a message', async () => {
    const refused = await showItems('ShowFolders', ['https://example.org/folder']).catch((e) => e);
    expect(String(refused.stderr)).toContain('Tessel shows local files only: https://example.org/folder');
    expect((await tabs()).paths.length).toBe(1);
  });

  it('a call naming more than a window shows at once is refused past the bounds, and the window lives on', async () => {
    const many = join(fx.root, 'many');
    const folders = Array.from({ length: 1000 }, (_, i) => join(many, `d${i}`));
    for (const f of folders) mkdirSync(f, { recursive: true });
    const limit = 'Tessel shows at most 100 items and opens at most 20 folders at once; the rest were not shown.';

    // Each folder would be a tab: the first twenty open.
    const folderCall = await showItems('ShowFolders', folders.map(uriOf)).catch((e) => e);
    expect(String(folderCall.stderr)).toContain(limit);
    let t = await waitForTabs(21);
    expect(t.paths.slice(1)).toEqual(folders.slice(0, 20));
    await closeOtherTabs();

    // Items of one folder share a tab: the first hundred are selected.
    const itemCall = await showItems('ShowItems', folders.map(uriOf)).catch((e) => e);
    expect(String(itemCall.stderr)).toContain(limit);
    t = await waitForTabs(2);
    expect(t.paths[1]).toBe(many);
    // The first hundred in the list's order: every row at the top, none at the end.
    expect(t.count).toBe(100);
    const top = await tabs('top');
    expect(top.selected.length).toBeGreaterThan(5);
    expect(top.selected.every((p) => folders.slice(0, 100).includes(p))).toBe(true);
    expect((await tabs('bottom')).selected).toEqual([]);
    await closeOtherTabs();
  });

  it('reveal from the page itself reaches the window once and answers', async () => {
    const answer = await s.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.tessel.callBackend('reveal', { path: arguments[0] }).then(r => done({ ok: r }), e => done({ err: String(e) }));`,
      [report],
    );
    expect(answer).toEqual({ ok: null });
    const t = await waitForTabs(2);
    expect(t.selected).toEqual([report]);
    await sleep(500);
    expect((await tabs()).paths.length).toBe(2);
    await closeOtherTabs();
  });
});

describe('tessel serve', () => {
  it('is never handed to the window: it serves on its own', async () => {
    const served = await serve(['--port', '0', fx.folder], fx.env);
    try {
      expect(served.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/\?token=/);
      expect((await tabs()).paths.length).toBe(1);
    } finally {
      await served.stop();
    }
  });
});

describe('the first start', () => {
  it('given the URI of a file, shows its folder in the first pane with the file selected', async () => {
    await s.send('DELETE', '/window');
    await s.close().catch(() => {});
    // The closed window's process has let go of the application's name.
    for (let i = 0; i < 100 && (await nameHasOwner('com.quorvane.tesselpc')); i++) await sleep(100);
    s = await driver.session(TESSEL, [uriOf(report)]);
    await s.waitFor(ready);
    const end = Date.now() + 10000;
    let t = await tabs();
    while (t.selected.length === 0 && Date.now() < end) {
      await sleep(100);
      t = await tabs();
    }
    expect(t).toEqual({ paths: [spaced], active: 0, selected: [report], count: 1, loaded: true });
  });
});

describe('with no window open', () => {
  it('a "Show in folder" call starts Tessel through the bus, and the items are shown', async () => {
    await s.send('DELETE', '/window');
    await s.close().catch(() => {});
    for (let i = 0; i < 100 && (await nameHasOwner('org.freedesktop.FileManager1')); i++) await sleep(100);
    expect(await nameHasOwner('org.freedesktop.FileManager1')).toBe(false);
    // The program the bus starts gets the test's home, never the real one.
    const home = ['HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME']
      .map((k) => `'${k}': '${fx.env[k]}'`)
      .join(', ');
    await run('gdbus', [
      'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
      '--method', 'org.freedesktop.DBus.UpdateActivationEnvironment', `{${home}}`,
    ], { env: fx.env });
    const two = join(spaced, 'Report two.txt');
    const answer = await showItems('ShowItems', [uriOf(report), uriOf(two)]);
    expect(answer.stdout.trim()).toBe('()');
    const pid = await ownerPid();
    try {
      expect((await readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0')[0]).toMatch(/\/usr\/bin\/tessel$/);
      // The window shows the items' folder: its title names it.
      let titled = '';
      for (let i = 0; i < 100 && titled === ''; i++) {
        titled = await run('xdotool', ['search', '--name', '^Q3 & 100% #done - Tessel$'], { env: fx.env }).then(
          (r) => r.stdout.trim(),
          () => '',
        );
        if (titled === '') await sleep(100);
      }
      expect(titled).not.toBe('');
    } finally {
      process.kill(pid, 'SIGTERM');
    }
  });
});
