// Folders and items that other programs ask the window to show: a later
// `tessel FOLDER` (each opens in a new tab of the active pane), "Show in
// folder" of another program over the session bus (the folder in a new tab,
// the items selected), and a file named at start (the first pane shows its
// folder, the file selected). The window's shell calls
// window.__tesselOpen(request); requests made before the page was ready
// wait in window.__tesselPendingOpen.
import { normalizePath, samePath } from './lib/paths';
import { loadPane, navigate, openTab } from './navigation';
import { viewOf } from './pane_view';
import { selectPaths } from './selection';
import { activePane, activeTab, page } from './state';

export interface OpenRequest {
  path: string; // the folder to show
  select: string[]; // paths of items in it to select
  newTab: boolean; // false: the first pane's tab (the start folder)
}

declare global {
  interface Window {
    __tesselOpen?: (request: OpenRequest) => void;
    __tesselPendingOpen?: OpenRequest[];
  }
}

function isRequest(v: unknown): v is OpenRequest {
  const r = v as OpenRequest;
  return (
    typeof r === 'object' && r !== null && typeof r.path === 'string' && Array.isArray(r.select) &&
    r.select.every((p) => typeof p === 'string') && typeof r.newTab === 'boolean'
  );
}

/** How long a request waits for a reload of its tab before selecting. */
const RELOAD_WAIT_MS = 10000;

export async function showRequest(request: OpenRequest): Promise<void> {
  const loc = { kind: 'dir' as const, path: normalizePath(request.path) };
  const pane = request.newTab ? activePane() : page.panes[0];
  let loaded: Promise<void>;
  if (request.newTab) loaded = openTab(pane, loc);
  else {
    const now = activeTab(pane).loc;
    loaded = now.kind === 'dir' && samePath(now.path, loc.path) ? loadPane(pane) : navigate(pane, loc);
  }
  const tab = activeTab(pane);
  if (pane === activePane()) viewOf(pane).listEl.focus();
  await loaded;
  // A reload that began meanwhile answers later (the window raised for the
  // request reloads its panes when it gets the focus): the items are
  // selected among the rows it brings.
  for (let waited = 0; tab.loading && waited < RELOAD_WAIT_MS; waited += 50) await new Promise((r) => setTimeout(r, 50));
  // Nothing is selected in a tab the user has left meanwhile.
  if (activeTab(pane) === tab && request.select.length > 0) selectPaths(pane, request.select);
}

/** Takes the requests over from the shell's queue; called once the panes exist. */
export function installOpenRequests(): void {
  const early = window.__tesselPendingOpen ?? [];
  window.__tesselPendingOpen = [];
  // Each tab opens at once (in the order asked); its items are selected
  // when its folder has loaded.
  window.__tesselOpen = (request) => {
    if (isRequest(request)) showRequest(request).catch((err) => console.error(err));
  };
  for (const request of early) window.__tesselOpen(request);
}
