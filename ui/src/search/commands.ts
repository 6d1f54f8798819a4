// The registry entries of searching, comparing and checksums, and the
// subscription to the `search` channel.
import { onBackendEvent } from '../backend/api';
import { commands, type Ctx } from '../commands/context';
import { setTabLeaver } from '../navigation';
import { frame } from '../regions';
import { focusedEntry } from '../selection';
import { checksumDialog } from './checksums';
import { compareDialog } from './compare';
import { leaveSearch } from './leave';
import { onSearchEvent, startSearch } from './search';

// A search starts from a folder or from a search's folder.
const searchable = (c: Ctx): boolean => c.tab.loc.kind === 'dir' || c.tab.loc.kind === 'search';

export function defineSearchCommands(): void {
  commands.define(
    {
      id: 'search.start',
      label: 'Search all subfolders',
      icon: 'search',
      enabled: searchable,
      run: (c) => void startSearch(frame.search?.value ?? '', c.pane),
    },
    {
      id: 'search.focus',
      label: 'Search',
      icon: 'search',
      run: () => {
        frame.search?.focus();
        frame.search?.select();
      },
    },
    {
      id: 'tools.compare',
      label: 'Compare',
      icon: 'compare',
      title: 'Compare and sync the two panes',
      advanced: true,
      run: () => void compareDialog(),
    },
    {
      id: 'tools.checksums',
      label: 'Checksums',
      icon: 'hash',
      title: 'MD5 / SHA checksums',
      menu: 'Checksums (MD5, SHA)…',
      advanced: true,
      run: (c) => void checksumDialog(focusedEntry(c.pane)),
    },
  );
}

/**
 * Results reach the tabs from the `search` channel, subscribed once; a tab
 * that moves on or closes gives up the search it waits for.
 */
export function installSearch(): void {
  onBackendEvent('search', onSearchEvent);
  setTabLeaver(leaveSearch);
}
