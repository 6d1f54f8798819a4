// The table view: delimited text drawn as a table with a sticky header row.
import { readText } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { el } from '../dom';
import { parseDelimited } from '../lib/delimited';
import { tableMeta, viewLimits } from '../lib/views';

export function tableView(path: string, full: boolean): HTMLElement {
  const limits = viewLimits(full);
  const root = el('div.table-view', null, el('div.view-wait', null, 'Loading…'));
  readText(path, limits.tableMax).then(
    (head) => {
      const rows = parseDelimited(head.text, limits.tableRows);
      const table = el(
        'table.data-table',
        null,
        rows.map((cells, i) => el('tr', null, cells.map((cell) => el(i === 0 ? 'th' : 'td', { title: cell }, cell)))),
      );
      root.replaceChildren(el('div.table-scroll', null, table), el('div.view-meta', null, tableMeta(rows.length, head.truncated)));
    },
    (err) => root.replaceChildren(el('div.view-error', null, messageOf(err))),
  );
  return root;
}
