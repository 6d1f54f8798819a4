// The two context menus of a list: the row menu (on the selected rows, the
// first one its subject) and the background menu (on the tab's folder). Each
// entry reads its words, icon and condition from the command registry and
// its key hint from the key table; entries of features the page doesn't have
// are left out.
import { reveal, terminal } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { commands, type Ctx } from '../commands/context';
import { keyHintOf } from '../commands/keymap';
import { calcFolderSizes, sortBy } from '../display';
import type { IconName } from '../icons';
import type { SortKey } from '../lib/sort';
import { showMenu, type MenuItem } from '../menu';
import { wordsFor } from '../model/words';
import { navigate, openEntry } from '../navigation';
import { showError } from '../notice';
import { viewOf } from '../pane_view';
import { revealFocus } from '../list';
import { clearSelection, selectedEntries } from '../selection';
import { activeTab, currentDir, page, type Pane } from '../state';
import { extractArchive, extractHere, isArchiveRow } from './flows';
import { archiveStem } from './proposals';
import { showProperties } from './properties';
import { multiRename } from './multi_rename';

const failed = (err: unknown) => showError(messageOf(err));

function ctxOf(pane: Pane, target?: string): Ctx {
  const tab = activeTab(pane);
  return { pane, tab, dir: currentDir(tab), advanced: page.settings.advanced, target };
}

interface Opts {
  icon?: IconName | null;
  /**
   * Whether the entry names a key: true for the command's own key in the key
   * table, or the id of the command whose key reaches this one here.
   */
  key?: true | string;
  target?: string;
  /** Runs instead of the command, on the menu's own subject. */
  run?: () => void;
  /** Offered whatever the command's condition says (the menu has its subject). */
  always?: true;
}

// An entry for a registry command, or null when the page has no such command.
function cmd(pane: Pane, id: string, o: Opts = {}): MenuItem | null {
  const c = ctxOf(pane, o.target);
  const command = commands.get(id);
  if (!command) return null;
  const icon = o.icon === null ? undefined : (o.icon ?? (commands.icon(id, c) as IconName | undefined));
  return {
    label: commands.menuLabel(id, c),
    icon,
    key: o.key === undefined ? undefined : (keyHintOf(o.key === true ? id : o.key) ?? undefined),
    checked: command.checked?.(c) === true ? true : undefined,
    disabled: o.always !== true && !commands.enabled(id, c),
    action: o.run ?? (() => commands.run(id, ctxOf(pane, o.target))),
  };
}

// A plain entry that runs a function of its own.
const own = (label: string, icon: IconName | undefined, action: () => void, key?: string): MenuItem => ({ label, icon, key, action });

// Drops the entries left out, and separators at the ends or next to each other.
function tidy(items: (MenuItem | null | false)[]): MenuItem[] {
  const out: MenuItem[] = [];
  for (const item of items) {
    if (!item) continue;
    if (item === 'sep' && (out.length === 0 || out[out.length - 1] === 'sep')) continue;
    out.push(item);
  }
  while (out[out.length - 1] === 'sep') out.pop();
  return out;
}

/** The entries of the row menu for the targets of a pane (exported for tests through the page). */
export function entryMenuItems(pane: Pane): MenuItem[] {
  const tab = activeTab(pane);
  const targets = selectedEntries(pane);
  const subject = targets[0];
  const inArchive = tab.loc.kind === 'archive';
  const isDir = subject.is_dir;
  const isDrive = subject.drive !== undefined;
  const plain = !inArchive && !isDrive;
  const archiveFile = plain && isArchiveRow(subject);
  const words = wordsFor({ path: inArchive ? subject.inArchive! : subject.path });
  const many = targets.length > 1;
  return tidy([
    cmd(pane, 'file.open', { key: true, always: true, run: () => void openEntry(subject, pane) }),
    isDir && !inArchive && cmd(pane, 'folder.openInNewTab', { icon: 'tabs', target: subject.path }),
    isDir && !inArchive && page.settings.dual && cmd(pane, 'folder.openInOtherPane', { icon: 'split', target: subject.path }),
    !isDir && !inArchive && cmd(pane, 'file.openWith'),
    !isDir && !inArchive && cmd(pane, 'file.view', { key: 'row.viewOrOpen' }),
    !isDir && !inArchive && cmd(pane, 'file.edit', { key: true }),
    'sep',
    inArchive && cmd(pane, 'archive.extract', { key: 'file.copyTo' }),
    inArchive && cmd(pane, 'archive.extractAll'),
    plain && cmd(pane, 'clipboard.cut', { icon: 'cut', key: true }),
    plain && cmd(pane, 'clipboard.copy', { icon: 'copy', key: true }),
    plain &&
      isDir &&
      !many &&
      page.clipboard !== null &&
      page.clipboard.paths.length > 0 &&
      cmd(pane, 'clipboard.paste', { icon: 'paste', target: subject.path }),
    plain && cmd(pane, 'file.copyTo', { key: true }),
    plain && cmd(pane, 'file.moveTo', { key: true }),
    plain && cmd(pane, 'clipboard.copyPaths', { icon: 'documents', key: true }),
    plain && 'sep',
    plain && cmd(pane, 'file.rename', { key: true }),
    plain && cmd(pane, 'file.delete', { key: true }),
    plain && 'sep',
    plain && cmd(pane, 'file.compress'),
    archiveFile && own('Browse archive', 'archive', () => void navigate(pane, { kind: 'archive', archive: subject.path, inner: '' })),
    archiveFile && own(`Extract to “${archiveStem(subject.name)}”`, 'downloads', () => void extractHere(subject)),
    archiveFile && own('Extract to…', 'downloads', () => void extractArchive(false, pane, subject)),
    !inArchive && 'sep',
    plain && isDir && own('Calculate size', 'hash', () => void calcFolderSizes(targets, pane), keyHintOf('row.space') ?? undefined),
    !inArchive && !isDir && cmd(pane, 'tools.checksums'),
    !inArchive && many && cmd(pane, 'file.multiRename', { icon: 'rename', key: true, run: () => void multiRename(pane, targets) }),
    !inArchive && isDir && cmd(pane, 'favorites.toggle', { target: subject.path }),
    !inArchive && isDir && cmd(pane, 'tools.terminal', { always: true, run: () => void terminal(subject.path).catch(failed) }),
    !inArchive && own(words.showInFileManager, 'open', () => void reveal(subject.path).catch(failed)),
    plain && cmd(pane, 'file.deletePermanently', { key: true }),
    'sep',
    cmd(pane, 'file.properties', { key: true, always: true, run: () => void showProperties(subject, pane) }),
  ]);
}

const SORTS: [SortKey, string][] = [
  ['name', 'Name'],
  ['modified', 'Date modified'],
  ['type', 'Type'],
  ['size', 'Size'],
];

/** The entries of the background menu of a pane's active tab. */
export function backgroundMenuItems(pane: Pane): MenuItem[] {
  const tab = activeTab(pane);
  const folder = tab.loc.kind === 'dir';
  const clip = page.clipboard;
  return tidy([
    folder && cmd(pane, 'file.newFolder', { key: true }),
    folder && cmd(pane, 'file.newTextFile', { key: true }),
    folder &&
      clip !== null &&
      clip.paths.length > 0 &&
      cmd(pane, 'clipboard.paste', { icon: 'paste', key: true }),
    folder && 'sep',
    {
      label: 'View',
      icon: 'grid',
      sub: tidy([cmd(pane, 'view.details', { icon: null }), cmd(pane, 'view.grid', { icon: null })]),
    },
    {
      label: 'Sort by',
      icon: 'list',
      sub: SORTS.map(([key, label]) => ({ label, checked: tab.sort === key, action: () => sortBy(pane, key) })),
    },
    cmd(pane, 'view.hidden', { icon: null, key: true }),
    cmd(pane, 'nav.refresh', { key: true }),
    folder && 'sep',
    folder && cmd(pane, 'select.all', { key: true, icon: null }),
    folder && cmd(pane, 'view.folderSizes', { icon: 'hash', key: true }),
    folder && cmd(pane, 'filter.dialog', { key: true }),
    folder && cmd(pane, 'favorites.toggle', { key: true }),
    folder && cmd(pane, 'tools.terminal', { key: true }),
    folder && cmd(pane, 'folder.openInFileManager', { icon: 'open' }),
  ]);
}

/** The row menu at x, y; with no target, the background menu. */
export function entryMenu(x: number, y: number, pane: Pane): void {
  if (selectedEntries(pane).length === 0) return backgroundMenu(x, y, pane);
  showMenu(x, y, entryMenuItems(pane));
}

export function backgroundMenu(x: number, y: number, pane: Pane): void {
  showMenu(x, y, backgroundMenuItems(pane));
}

/**
 * The menu the keyboard asks for (the Menu key, Shift+F10): the focused
 * row's, or the selection's, placed at the focused row (scrolled into view);
 * in a list without rows, the list's menu at its top left corner.
 */
export function keyboardMenu(pane: Pane): void {
  const box = viewOf(pane).listEl.getBoundingClientRect();
  const row = activeTab(pane).rows.length > 0 ? revealFocus(pane) : null;
  if (!row) {
    backgroundMenu(box.left + 8, box.top + 8, pane);
    return;
  }
  const at = row.getBoundingClientRect();
  entryMenu(Math.max(box.left, at.left) + 24, Math.min(at.bottom, box.bottom), pane);
}

/** A right click in a list: on a row the row menu, on empty space the background menu (selection emptied). */
export function installListMenus(): void {
  document.addEventListener('contextmenu', (e) => {
    const target = e.target instanceof Element ? e.target : null;
    const pane = page.panes.find((p) => viewOf(p).listEl.contains(target));
    if (!pane || !target) return;
    e.preventDefault();
    // A menu asked for from the keyboard (no right button) opens at the row
    // keys act on, never at the pointer.
    if (e.button !== 2) keyboardMenu(pane);
    else if (target.closest('.row')) entryMenu(e.clientX, e.clientY, pane);
    else {
      clearSelection(pane);
      backgroundMenu(e.clientX, e.clientY, pane);
    }
  });
}
