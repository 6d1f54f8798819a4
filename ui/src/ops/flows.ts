// The file operations the user starts from the selection: copy or move to a
// chosen folder, delete (to the Trash, or for good after a question),
// compress to ZIP, extract. Each ends in one queued job; what follows comes
// from the job's events (jobs_panel.ts). A refused request is an error notice.
import { queue } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { JobSpec } from '../backend/types';
import { confirmDialog, promptText } from '../dialog';
import { countNoun } from '../lib/format';
import { isArchiveName } from '../lib/filetypes';
import { validateName } from '../lib/names';
import { baseName, joinPath, normalizePath, parentPath } from '../lib/paths';
import { transferWhat } from '../lib/transfer';
import type { Row } from '../model/rows';
import { nameRuleMessage } from '../model/words';
import { showError, showToast } from '../notice';
import { focusedEntry, selectedEntries, selectedPaths } from '../selection';
import { activePane, activeTab, currentDir, otherPane, page, type Pane } from '../state';
import { chooseDestination } from './destination';
import { archiveStem, proposedZipName, zipFileName } from './proposals';
import { queueTransfer } from './transfer';

/** The page's name check in the words of the page's platform. */
export const checkName = (text: string): string | null => nameRuleMessage(validateName(text), page.platform);

/** Queues a job; a refused request is shown as an error notice. */
export async function queueJob(spec: JobSpec): Promise<void> {
  try {
    await queue(spec);
  } catch (err) {
    showError(messageOf(err));
  }
}

const otherDir = (): string | null => {
  const other = otherPane();
  return other ? currentDir(activeTab(other)) : null;
};

/** Copy or move the selection to a folder the user picks (in an archive: extract). */
export async function transferSelection(kind: 'copy' | 'move', pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  if (tab.loc.kind === 'archive') return extractArchive(false, pane);
  if (tab.loc.kind === 'pc') return;
  const sources = selectedPaths(pane);
  if (sources.length === 0) {
    showToast('Select something first.');
    return;
  }
  const dest = await chooseDestination(kind, sources);
  if (dest !== null) await queueTransfer(kind, sources, dest);
}

/** Deletes the selection: to the Trash at once, or for good after a question. */
export async function deleteSelection(permanent = false, pane: Pane = activePane()): Promise<void> {
  const tab = activeTab(pane);
  if (tab.loc.kind === 'pc' || tab.loc.kind === 'archive') return;
  const sources = selectedPaths(pane);
  if (sources.length === 0) return;
  const what = transferWhat(sources);
  if (!permanent) {
    await queueJob({ kind: 'trash', sources, label: `Delete ${what}` });
    return;
  }
  const sure = await confirmDialog('Delete permanently?', `${what} will be gone for good. This can't be undone.`, 'Delete permanently', true);
  if (sure) await queueJob({ kind: 'delete', sources, label: `Delete ${what} permanently` });
}

/** Compresses the selection into a ZIP file in the tab's folder. */
export async function compressSelection(pane: Pane = activePane()): Promise<void> {
  const folder = currentDir(activeTab(pane));
  const items = selectedEntries(pane);
  if (folder === null || items.length === 0) return;
  const answer = await promptText('Compress to ZIP', 'ZIP file name', proposedZipName(items.map((r) => r.name), folder), {
    ok: 'Compress',
    validate: checkName,
    selectStem: true,
  });
  if (answer === null) return;
  const zip = joinPath(folder, zipFileName(answer));
  await queueJob({ kind: 'compress', sources: items.map((r) => r.path), dest: zip, label: `Compress to ${baseName(zip)}` });
}

/** Whether a row is an archive file outside an archive (extractable, browsable). */
export const isArchiveRow = (row: Row | null | undefined): row is Row =>
  row !== null && row !== undefined && !row.is_dir && row.inArchive === undefined && !row.drive && isArchiveName(row.name);

/** The folder next to an archive named after it. */
const besideArchive = (archive: string): string => joinPath(parentPath(archive) ?? '', archiveStem(baseName(archive)));

/**
 * Extracts, asking for the folder: inside an archive the selected members (or
 * everything), elsewhere the focused archive file.
 */
export async function extractArchive(everything = false, pane: Pane = activePane(), row: Row | null = focusedEntry(pane)): Promise<void> {
  const tab = activeTab(pane);
  let archive: string;
  let members: string[] = [];
  if (tab.loc.kind === 'archive') {
    archive = tab.loc.archive;
    if (!everything) members = selectedPaths(pane);
  } else {
    if (!isArchiveRow(row)) return;
    archive = row.path;
  }
  const proposal = otherDir() ?? besideArchive(archive);
  const title = `Extract ${members.length > 0 ? countNoun(members.length, 'item') : baseName(archive)}`;
  const answer = await promptText(title, 'Extract to folder', proposal, { ok: 'Extract' });
  if (answer === null || answer.trim() === '') return;
  await queueJob({ kind: 'extract', sources: [archive], dest: normalizePath(answer), members, label: `Extract ${baseName(archive)}` });
}

/** Extracts an archive file next to itself, into a folder named after it, without asking. */
export async function extractHere(row: Row): Promise<void> {
  await queueJob({ kind: 'extract', sources: [row.path], dest: besideArchive(row.path), members: [], label: `Extract ${row.name}` });
}
