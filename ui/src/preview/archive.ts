// The archive view: how many files an archive holds and their unpacked size,
// "Browse inside", and its first 300 members.
import { archiveList } from '../backend/commands';
import { messageOf } from '../backend/transport';
import { el } from '../dom';
import { describeType, iconClassOf, iconMarkup } from '../lib/filetypes';
import { formatSize } from '../lib/format';
import { archiveFailureType, archiveListing, archiveSummary } from '../lib/preview';
import { cantShowPanel, type Shown } from './cant_show';

export function archiveView(entry: Shown, onBrowse?: () => void): HTMLElement {
  const root = el('div.archive-view', null, el('div.view-wait', null, 'Reading archive…'));
  archiveList(entry.path).then(
    (members) => {
      const list = el(
        'ul.archive-list',
        null,
        archiveListing(members).map((m) =>
          el(
            'li',
            null,
            el('span.fi-slot', { html: iconMarkup(iconClassOf(m.path, m.is_dir)) }),
            el('span.member-path', { title: m.path }, m.path),
            el('span.member-size', null, m.is_dir ? '' : formatSize(m.size)),
          ),
        ),
      );
      root.replaceChildren(el('div.archive-summary', null, archiveSummary(members)));
      if (onBrowse) root.append(el('button.btn.primary.browse-inside', { type: 'button', onclick: onBrowse }, 'Browse inside'));
      root.append(list);
    },
    (err) => root.replaceChildren(cantShowPanel(entry, archiveFailureType(describeType(entry.name, false), messageOf(err)))),
  );
  return root;
}
