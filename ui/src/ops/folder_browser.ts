// A small folder tree for choosing a folder where the page has no system
// chooser (in a browser): the folders from the top down to the one shown,
// then its subfolders; a click on any of them shows that one and names it.
import { listDir } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { el } from '../dom';
import { icon } from '../icons';
import { baseName, joinPath, parentPath } from '../lib/paths';
import { page } from '../state';

/** The tree's element; `pick` gets every folder the user clicks. */
export function folderBrowser(start: string, pick: (path: string) => void): { root: HTMLElement; show(path: string): Promise<void> } {
  const root = el('div.folder-tree', { role: 'tree', 'aria-label': 'Folders' });
  let shown = '';
  const item = (path: string, depth: number, open: boolean): HTMLElement =>
    el(
      'button.tree-item',
      {
        type: 'button',
        role: 'treeitem',
        title: path,
        class: open ? 'open' : '',
        style: `padding-left:${8 + depth * 14}px`,
        'aria-expanded': String(open),
        onclick: () => {
          pick(path);
          void show(path);
        },
      },
      el('span.tree-ico', { html: icon(open ? 'folderOpen' : 'folder') }),
      baseName(path) || path,
    );
  async function show(path: string): Promise<void> {
    shown = path;
    const chain: string[] = [];
    for (let p: string | null = path; p !== null; p = parentPath(p)) chain.unshift(p);
    let children: HTMLElement[];
    try {
      const entries = await listDir(path, page.settings.hidden);
      const names = entries.filter((e) => e.is_dir).map((e) => e.name).sort((a, b) => a.localeCompare(b));
      children = names.map((n) => item(joinPath(path, n), chain.length, false));
    } catch (err) {
      children = [el('div.field-error', null, messageOf(err))];
    }
    if (shown !== path) return;
    root.replaceChildren(...chain.map((p, i) => item(p, i, true)), ...children);
  }
  void show(start);
  return { root, show };
}
