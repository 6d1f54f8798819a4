// Start-up of the page. Until the full frame is built, the page shows a
// plain listing of the launch folder (else the home place, else "/"),
// which proves the whole path from page to backend.
import { assetUrl, callBackend, onBackendEvent, pickFolder, transport } from './backend/api';
import { commandTable, launchArgs, listDir, places } from './backend/commands';
import { messageOf, type Channel } from './backend/transport';
import type { Entry } from './backend/types';

declare global {
  interface Window {
    // The backend access, for scripting the page from the developer tools
    // and from the end-to-end tests.
    tessel?: object;
  }
}

window.tessel = { callBackend, onBackendEvent, assetUrl, pickFolder, commands: commandTable };

async function startFolder(): Promise<string> {
  const args = await launchArgs().catch(() => [] as string[]);
  if (args.length > 0) return args[0];
  const home = await places()
    .then((list) => list.find((p) => p.id === 'home')?.path)
    .catch(() => undefined);
  return home ?? '/';
}

function text(tag: string, content: string, className?: string): HTMLElement {
  const el = document.createElement(tag);
  el.textContent = content;
  if (className) el.className = className;
  return el;
}

function renderListing(root: HTMLElement, folder: string, entries: Entry[] | string): void {
  const heading = text('h1', folder, 'folder');
  root.replaceChildren(heading);
  if (typeof entries === 'string') {
    root.append(text('p', entries, 'error'));
    return;
  }
  const list = document.createElement('ul');
  list.className = 'listing';
  const sorted = [...entries].sort(
    (a, b) => Number(b.is_dir) - Number(a.is_dir) || a.name.localeCompare(b.name),
  );
  for (const e of sorted) {
    const row = text('li', e.name + (e.is_dir ? '/' : ''), e.is_dir ? 'dir' : 'file');
    row.dataset.path = e.path;
    list.append(row);
  }
  root.append(list, text('p', `${entries.length} items`, 'count'));
}

async function start(): Promise<void> {
  const root = document.getElementById('app')!;
  root.dataset.transport = transport().kind;
  const status = text('p', 'No events yet.', 'events');
  let heard = 0;
  for (const channel of ['job', 'search'] as Channel[]) {
    onBackendEvent(channel, () => {
      heard += 1;
      status.textContent = `${heard} ${heard === 1 ? 'event' : 'events'}, last on "${channel}".`;
    });
  }
  const folder = await startFolder();
  const main = document.createElement('main');
  root.replaceChildren(main, status);
  try {
    renderListing(main, folder, await listDir(folder, false));
  } catch (err) {
    renderListing(main, folder, messageOf(err));
  }
  root.dataset.ready = 'true';
}

void start();
