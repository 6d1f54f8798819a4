// Start-up of the page: settings, the frame, the panes restored from the last
// run, their first loads, events, keys and the welcome dialog.
import { assetUrl, callBackend, onBackendEvent, onFileDrop, pickFolder, transport } from './backend/api';
import { commandTable, drives, launchArgs, places } from './backend/commands';
import { closeMenus, confirmDialog, promptText, showDialog, showMenu, showToast } from './dialogs';
import { installCommandBar, togglePreview } from './commandbar';
import { applyQuickFilter, installFilters, showFilterDialog } from './filters';
import { installKeys } from './keys';
import { installOpenRequests } from './open_requests';
import { installSidebar, toggleFavorite } from './sidebar';
import { installStatusBar } from './statusbar';
import { applyScale, buildFrame, frame, installRefreshOnFocus, setAdvanced, showWelcome, zoomStep } from './frame';
import { normalizePath, type Location } from './lib/paths';
import { calcFolderSizes, renameInPlace, setView, sortBy, toggleHidden } from './list';
import * as panes from './panes';
import { installSelection, moveFocus, selectAll, selectPath, selectedPaths } from './selection';
import { activePane, activeTab, hooks, page, readSettings } from './state';

declare global {
  interface Window {
    // The backend access and the page's state and actions, for scripting the
    // page from the developer tools and from the end-to-end tests.
    tessel?: object;
  }
}

page.settings = readSettings();
installSelection();
installFilters();
installKeys();
installSidebar();
installCommandBar();
installStatusBar();

function isLocation(v: unknown): v is Location {
  if (v === null || typeof v !== 'object') return false;
  const l = v as Record<string, unknown>;
  const text = (k: string) => typeof l[k] === 'string';
  switch (l.kind) {
    case 'pc':
      return true;
    case 'dir':
      return text('path');
    case 'search':
      return text('root') && text('query') && text('content');
    case 'archive':
      return text('archive') && text('inner');
    default:
      return false;
  }
}

// A stored snapshot as Locations; anything malformed is left out.
function storedTabs(index: number): { tabs: Location[]; active: number } | null {
  const list = Array.isArray(page.settings.panes) ? page.settings.panes : [];
  const snap = list[index] as unknown;
  if (snap === null || typeof snap !== 'object') return null;
  const s = snap as { tabs?: unknown; active?: unknown };
  const tabs = Array.isArray(s.tabs) ? s.tabs.filter(isLocation) : [];
  return { tabs, active: typeof s.active === 'number' ? s.active : 0 };
}

const clampIndex = (i: number, n: number) => Math.max(0, Math.min(Number.isInteger(i) ? i : 0, n - 1));

export async function startPage(root: HTMLElement): Promise<void> {
  root.dataset.transport = transport().kind;
  page.inShell = transport().kind === 'desktop';
  // 1. Scale and mode class.
  applyScale();
  document.body.classList.toggle('advanced', page.settings.advanced === true);
  // 2. The frame.
  buildFrame(root);
  // 3. Places and drives together; a failure is an empty list.
  const [placeList, driveList] = await Promise.all([
    places().catch(() => []),
    drives().catch(() => []),
  ]);
  page.places = placeList;
  page.drives = driveList;
  // 4. The initial tabs.
  const stored = [storedTabs(0), storedTabs(1)];
  const hasStored = Array.isArray(page.settings.panes) && page.settings.panes.length > 0;
  const place = (id: string): Location[] => {
    const p = placeList.find((x) => x.id === id);
    return p ? [{ kind: 'dir', path: p.path }] : [{ kind: 'pc' }];
  };
  let first = hasStored ? (stored[0]?.tabs ?? []) : place('home');
  const second = hasStored ? (stored[1]?.tabs ?? stored[0]?.tabs ?? []) : place('downloads');
  let firstActive = stored[0]?.active ?? 0;
  // 5. A folder given on the command line replaces the first pane's tabs.
  const args = await launchArgs().catch(() => [] as string[]);
  if (Array.isArray(args) && typeof args[0] === 'string') {
    first = [{ kind: 'dir', path: normalizePath(args[0]) }];
    firstActive = 0;
  }
  // 6. The two panes.
  const a = panes.buildPane(0, first);
  a.active = clampIndex(firstActive, a.tabs.length);
  const b = panes.buildPane(1, second);
  b.active = clampIndex(stored[1]?.active ?? stored[0]?.active ?? 0, b.tabs.length);
  page.panes = [a, b];
  frame.panes!.append(a.el, b.el);
  // 7. The active pane and dual mode.
  page.active = page.settings.dual ? clampIndex(page.settings.activePane, 2) : 0;
  panes.applyDual();
  // 8. Sidebar, command bar, prompt; both active tabs load; status and preview.
  hooks.renderSidebar();
  hooks.renderCommandBar();
  hooks.renderPrompt();
  const loads = page.panes.map((p) => panes.loadPane(p));
  hooks.renderStatusBar();
  hooks.renderPreview();
  // 9. Events.
  onBackendEvent('job', (payload) => hooks.onJobEvent?.(payload));
  onBackendEvent('search', (payload) => hooks.onSearchEvent?.(payload));
  // 10. Keys.
  document.addEventListener('keydown', (e) => {
    if (page.dialogs > 0 || page.renaming) return;
    hooks.keyHandler?.(e);
  });
  document.addEventListener('keydown', (e) => hooks.dragKeyHandler?.(e), true);
  // 11. Refresh on return.
  installRefreshOnFocus();
  // 13. Focus on the active list.
  activePane().listEl.focus();
  // 14. Files dropped from outside the window.
  if (page.inShell) onFileDrop((drop) => hooks.onFileDrop?.(drop));
  // Folders other programs ask the window to show.
  if (page.inShell) installOpenRequests();
  void Promise.all(loads).then(() => (root.dataset.ready = 'true'));
  // 15. The welcome dialog.
  void showWelcome();
}

window.tessel = {
  callBackend,
  onBackendEvent,
  assetUrl,
  pickFolder,
  commands: commandTable,
  page,
  hooks,
  actions: {
    ...panes,
    activePane,
    activeTab,
    setAdvanced,
    zoomStep,
    setView,
    sortBy,
    toggleHidden,
    calcFolderSizes,
    renameInPlace,
    selectPath,
    selectAll,
    selectedPaths,
    moveFocus,
    applyQuickFilter,
    showFilterDialog,
    toggleFavorite,
    togglePreview,
    showDialog,
    promptText,
    confirmDialog,
    showToast,
    showMenu,
    closeMenus,
  },
};

void startPage(document.getElementById('app')!);
