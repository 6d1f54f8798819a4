import { describe, expect, it } from 'vitest';
import { callBackend, chooseTransport, useTransport } from './api';
import { commandTable } from './commands';
import { DemoTransport } from './demo';
import type { Transport } from './transport';
import type { JobSpec, SearchOpts } from './types';

function fakeWindow(href: string, bridge: boolean): Window {
  const url = new URL(href);
  const win: Record<string, unknown> = { location: { protocol: url.protocol, search: url.search } };
  if (bridge) win.webkit = { messageHandlers: { tessel: { postMessage: async () => 'null' } } };
  return win as unknown as Window;
}

describe('chooseTransport', () => {
  const cases: { name: string; href: string; bridge: boolean; dev: boolean; want: string }[] = [
    { name: 'window bridge', href: 'app://tessel/index.html', bridge: true, dev: false, want: 'desktop' },
    { name: 'bridge wins over ?demo', href: 'app://tessel/index.html?demo', bridge: true, dev: false, want: 'desktop' },
    { name: 'tessel serve', href: 'http://127.0.0.1:47860/', bridge: false, dev: false, want: 'http' },
    { name: 'vite dev server', href: 'http://localhost:5173/', bridge: false, dev: true, want: 'demo' },
    { name: 'asked for the demo', href: 'http://127.0.0.1:47860/?demo', bridge: false, dev: false, want: 'demo' },
    { name: 'opened from disk', href: 'file:///tmp/dist/index.html', bridge: false, dev: false, want: 'demo' },
  ];
  for (const c of cases) {
    it(c.name, () => expect(chooseTransport(fakeWindow(c.href, c.bridge), c.dev)).toBe(c.want));
  }
});

// Records each call and answers null.
class Recorder implements Transport {
  readonly kind = 'demo' as const;
  calls: [string, Record<string, unknown>][] = [];
  async call(command: string, args: Record<string, unknown>) {
    this.calls.push([command, args]);
    return null;
  }
  listen() {
    return () => {};
  }
  assetUrl(path: string) {
    return path;
  }
  async pickFolder() {
    return null;
  }
  onFileDrop() {
    return () => {};
  }
}

describe('commandTable', () => {
  const spec: JobSpec = { kind: 'copy' };
  const opts: SearchOpts = { name: '*.txt', max_results: 10 };
  // Wrapper call → command and the argument object, keys in parameter order.
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ['listDir', () => commandTable.listDir('/a', true), 'list_dir', { path: '/a', hidden: true }],
    ['drives', () => commandTable.drives(), 'drives', {}],
    ['places', () => commandTable.places(), 'places', {}],
    ['stat', () => commandTable.stat('/a'), 'stat', { path: '/a' }],
    ['conflicts', () => commandTable.conflicts(['/a/x'], '/b'), 'conflicts', { sources: ['/a/x'], dest: '/b' }],
    ['mergeConflicts', () => commandTable.mergeConflicts(['/a/x'], '/b'), 'merge_conflicts', { sources: ['/a/x'], dest: '/b' }],
    ['queue', () => commandTable.queue(spec), 'queue_job', { spec }],
    ['cancel', () => commandTable.cancel(7), 'cancel_job', { id: 7 }],
    ['pauseJob', () => commandTable.pauseJob(7), 'pause_job', { id: 7 }],
    ['resumeJob', () => commandTable.resumeJob(7), 'resume_job', { id: 7 }],
    ['moveJob', () => commandTable.moveJob(7, 'first'), 'move_job', { id: 7, to: 'first' }],
    ['jobQueue', () => commandTable.jobQueue(), 'job_queue', {}],
    ['jobSettings', () => commandTable.jobSettings(false), 'job_settings', { different_drives: false }],
    ['renameMany', () => commandTable.renameMany([['/a/x', 'y']]), 'rename_many', { pairs: [['/a/x', 'y']] }],
    ['newItem', () => commandTable.newItem('/a', 'n', true), 'new_item', { parent: '/a', name: 'n', folder: true }],
    ['undo', () => commandTable.undo(), 'undo', { id: null }],
    ['undo with id', () => commandTable.undo(3), 'undo', { id: 3 }],
    ['undoList', () => commandTable.undoList(), 'undo_list', {}],
    ['undoHistory', () => commandTable.undoHistory(), 'undo_history', {}],
    ['undoEntry', () => commandTable.undoEntry(4), 'undo_entry', { id: 4 }],
    ['search', () => commandTable.search('/a', opts), 'search_start', { root: '/a', opts }],
    ['folderSize', () => commandTable.folderSize('/a'), 'folder_size', { path: '/a' }],
    ['checksums', () => commandTable.checksums('/a'), 'checksums', { path: '/a' }],
    [
      'compare',
      () => commandTable.compare('/l', '/r', true, false),
      'compare_dirs',
      { left: '/l', right: '/r', recursive: true, byContent: false },
    ],
    ['archiveList', () => commandTable.archiveList('/a.zip'), 'archive_list', { path: '/a.zip' }],
    ['extractTemp', () => commandTable.extractTemp('/a.zip', 'm'), 'extract_temp', { archive: '/a.zip', member: 'm' }],
    ['readText', () => commandTable.readText('/a', 100), 'read_text', { path: '/a', max: 100 }],
    ['writeText', () => commandTable.writeText('/a', 't', 'utf-8'), 'write_text', { path: '/a', text: 't', encoding: 'utf-8' }],
    ['readHex', () => commandTable.readHex('/a', 16, 32), 'read_hex', { path: '/a', offset: 16, len: 32 }],
    ['sniff', () => commandTable.sniff('/a'), 'sniff', { path: '/a' }],
    ['officeText', () => commandTable.officeText('/a'), 'office_text', { path: '/a' }],
    ['open', () => commandTable.open('/a'), 'open_default', { path: '/a' }],
    ['openWith', () => commandTable.openWith('/a'), 'open_with', { path: '/a' }],
    ['reveal', () => commandTable.reveal('/a'), 'reveal', { path: '/a' }],
    ['editExternal', () => commandTable.editExternal('/a'), 'edit_external', { path: '/a' }],
    ['terminal', () => commandTable.terminal('/a'), 'terminal_here', { path: '/a', shell: null }],
    ['terminal with shell', () => commandTable.terminal('/a', 'pwsh'), 'terminal_here', { path: '/a', shell: 'pwsh' }],
    ['runCommand', () => commandTable.runCommand('/a', 'ls'), 'run_command', { cwd: '/a', command: 'ls' }],
    ['launchArgs', () => commandTable.launchArgs(), 'launch_args', {}],
    ['trashList', () => commandTable.trashList(), 'trash_list', {}],
    ['trashRestore', () => commandTable.trashRestore(['/t/info/a.trashinfo']), 'trash_restore', { ids: ['/t/info/a.trashinfo'] }],
    ['trashDelete', () => commandTable.trashDelete(['/t/info/a.trashinfo']), 'trash_delete', { ids: ['/t/info/a.trashinfo'] }],
    ['trashEmpty', () => commandTable.trashEmpty(), 'trash_empty', {}],
    ['watch', () => commandTable.watch('page-1', ['/a', '/b.zip']), 'watch', { client: 'page-1', paths: ['/a', '/b.zip'] }],
  ];
  for (const [name, run, command, args] of cases) {
    it(name, async () => {
      const rec = new Recorder();
      useTransport(rec);
      await run();
      expect(rec.calls).toHaveLength(1);
      expect(rec.calls[0][0]).toBe(command);
      expect(rec.calls[0][1]).toStrictEqual(args);
      expect(Object.keys(rec.calls[0][1])).toStrictEqual(Object.keys(args));
    });
  }

  it('covers all 42 commands', () => {
    const commands = new Set(cases.map((c) => c[2]));
    expect(commands.size).toBe(42);
    expect(Object.keys(commandTable)).toHaveLength(42);
  });
});

describe('callBackend', () => {
  it('rejects with the plain message text', async () => {
    useTransport(new DemoTransport());
    await expect(callBackend('no_such_command', {})).rejects.toBe('This is not available in the demo.');
  });

  it('the demo lists its made-up tree', async () => {
    useTransport(new DemoTransport());
    const home = (await commandTable.places()).find((p) => p.id === 'home')!;
    const names = (await commandTable.listDir(home.path, false)).map((e) => e.name);
    expect(names).toContain('Documents');
    expect(names).not.toContain('.profile');
    await expect(commandTable.listDir('/nowhere', false)).rejects.toMatch(/cannot find the path/);
  });
});
