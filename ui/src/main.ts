// Start-up of the page: settings, commands, the views subscribed to their
// regions, the frame, the panes restored from the last run, their first
// loads, keys and the welcome dialog.
import { assetUrl, callBackend, onBackendEvent, pickFolder, transport } from './backend/api';
import { commandTable, drives, jobQueue, launchArgs, places } from './backend/commands';
import { commands } from './commands/context';
import { installCommandBar } from './commandbar';
import { buildFrame, frame, installFrame, installRefreshOnFocus, showWelcome } from './frame';
import { installLive } from './live';
import { installKeys } from './keys';
import { defineKeyboardCommands } from './keyboard/commands';
import { buildFKeyBar, installFKeyBar } from './keyboard/fkeys';
import { installWindowDrops } from './ops/drops';
import { normalizePath, type Location } from './lib/paths';
import { installList, setDragArmer } from './list';
import { readSettings } from './model/settings';
import { invalidate } from './model/store';
import { clampIndex } from './model/tabs';
import { platformOf } from './model/words';
import * as navigation from './navigation';
import { installOpenRequests } from './open_requests';
import { defineOpsCommands } from './ops/commands';
import { armDrag } from './ops/drag';
import { installJobControls, onJobEvent, onQueueEvent } from './ops/jobs_panel';
import { installListMenus } from './ops/menus';
import { definePreviewCommands, installPreview } from './preview/commands';
import { renderView } from './preview/render';
import { defineSearchCommands, installSearch } from './search/commands';
import { pendingSearchEvents } from './search/search';
import { viewOf } from './pane_view';
import { definePageCommands } from './page_commands';
import { buildPaneView, installPanes } from './panes';
import { installSidebar } from './sidebar';
import { installStatusBar } from './statusbar';
import { activePane, activeTab, contextNow, makePane, page } from './state';

declare global {
  interface Window {
    // The backend access and the page's commands, for scripting the page
    // from the developer tools and from the end-to-end tests.
    tessel?: object;
  }
}

page.settings = readSettings();
// Each part of the page registers its entries; the views read the registry.
definePageCommands();
defineOpsCommands();
definePreviewCommands();
defineKeyboardCommands();
defineSearchCommands();
installFrame();
installPanes();
installList();
setDragArmer(armDrag);
installSidebar();
installCommandBar();
installStatusBar();
installKeys();
installFKeyBar();
installListMenus();
installPreview();

export async function startPage(root: HTMLElement): Promise<void> {
  root.dataset.transport = transport().kind;
  page.inShell = transport().kind === 'desktop';
  // 1. The frame, with the scale and mode.
  buildFrame(root);
  buildFKeyBar();
  // 2. Places and drives together; a failure is an empty list.
  const [placeList, driveList] = await Promise.all([places().catch(() => []), drives().catch(() => [])]);
  page.places = placeList;
  page.drives = driveList;
  const first = placeList[0]?.path ?? driveList[0]?.path;
  if (first !== undefined) page.platform = platformOf(first);
  // 3. The initial tabs.
  const stored = page.settings.panes;
  const hasStored = stored.length > 0;
  const place = (id: string): Location[] => {
    const p = placeList.find((x) => x.id === id);
    return p ? [{ kind: 'dir', path: p.path }] : [{ kind: 'pc' }];
  };
  let firstTabs = hasStored ? (stored[0]?.tabs ?? []) : place('home');
  const secondTabs = hasStored ? (stored[1]?.tabs ?? stored[0]?.tabs ?? []) : place('downloads');
  let firstActive = stored[0]?.active ?? 0;
  // 4. A folder given on the command line replaces the first pane's tabs.
  const args = await launchArgs().catch(() => [] as string[]);
  if (Array.isArray(args) && typeof args[0] === 'string') {
    firstTabs = [{ kind: 'dir', path: normalizePath(args[0]) }];
    firstActive = 0;
  }
  // 5. The two panes.
  const a = makePane(0, firstTabs);
  a.active = clampIndex(firstActive, a.tabs.length);
  const b = makePane(1, secondTabs);
  b.active = clampIndex(stored[1]?.active ?? stored[0]?.active ?? 0, b.tabs.length);
  page.panes = [a, b];
  frame.panes!.append(buildPaneView(a).el, buildPaneView(b).el);
  // 6. The active pane and dual mode.
  page.active = page.settings.dual ? clampIndex(page.settings.activePane, 2) : 0;
  // 7. Sidebar, command bar, prompt; both active tabs load; status and preview.
  invalidate('sidebar');
  invalidate('commands');
  invalidate('prompt');
  const loads = page.panes.map((p) => navigation.loadPane(p));
  invalidate('status');
  // 8. Events: the jobs map follows the job events (the status bar counts them).
  onBackendEvent('job', onJobEvent);
  // The waiting jobs, and those a killed Tessel left, with their controls;
  // closing asks first while jobs run.
  onBackendEvent('job_queue', onQueueEvent);
  void jobQueue().then(onQueueEvent, () => undefined);
  installJobControls();
  installSearch();
  // 9. Refresh on return.
  installRefreshOnFocus();
  // Folders on screen follow the disk.
  installLive();
  // 10. Focus on the active list.
  viewOf(activePane()).listEl.focus();
  // Folders other programs ask the window to show.
  if (page.inShell) installOpenRequests();
  // Files dropped on the window by other programs.
  installWindowDrops();
  void Promise.all(loads).then(() => (root.dataset.ready = 'true'));
  // 11. The welcome dialog.
  void showWelcome();
}

window.tessel = {
  callBackend,
  onBackendEvent,
  assetUrl,
  pickFolder,
  backend: commandTable,
  commands: {
    // Runs an entry of the registry as a button of the given pane (default:
    // the active one) would; `target` is the folder a menu was opened on.
    run: (id: string, where: { pane?: number; target?: string } = {}): boolean => {
      const pane = page.panes[where.pane ?? page.active];
      return commands.run(id, contextNow({ pane, tab: activeTab(pane), ...(where.target === undefined ? {} : { target: where.target }) }));
    },
  },
  registry: commands,
  views: { renderView },
  pendingSearchEvents,
};

void startPage(document.getElementById('app')!);
