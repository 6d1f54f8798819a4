// The "Checksums" dialog: the five digests of one file from the backend's
// `checksums` command (it reads the file once, outside the job queue), each
// with a Copy button, and a field to paste an expected digest into. The
// command reports no progress, so for a large file the dialog shows a
// running line (size and seconds so far) until the answer comes. A checksum
// file (.md5, .sha1, .sha256, .sha512) can also check the files it lists.
import { checksums, readText } from '../backend/commands';
import { messageOf } from '../backend/transport';
import type { Checksums } from '../backend/types';
import { showDialog } from '../dialog';
import { el } from '../dom';
import {
  CHECKSUM_ROWS,
  checksumFileKind,
  digestKind,
  MATCH_VERDICT,
  matchChecksum,
  NO_MATCH_VERDICT,
  parseChecksumFile,
  type ChecksumKey,
  type ChecksumLine,
} from '../lib/analysis';
import { countNoun, formatSize } from '../lib/format';
import { joinPath, parentPath } from '../lib/paths';
import type { Row } from '../model/rows';
import { showError, showToast } from '../notice';

export const PICK_A_FILE = 'Pick a file to check.';

/** Files above this size get a progress line while their digests are worked out. */
export const PROGRESS_FROM_BYTES = 100 * 1000 * 1000;

async function copyText(text: string, label: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    showToast(`${label} copied`);
  } catch (err) {
    showError(`Couldn't copy the ${label} value: ${messageOf(err)}`);
  }
}

function resultView(sums: Checksums): { view: HTMLElement; input: HTMLInputElement } {
  const rows = CHECKSUM_ROWS.map(({ label, key }) =>
    el(
      'div.sum-row',
      { 'data-key': key },
      el('span.sum-label', null, label),
      el('code.sum-value', null, sums[key]),
      el('button.btn.small', { type: 'button', title: `Copy the ${label} value`, onclick: () => void copyText(sums[key], label) }, 'Copy'),
    ),
  );
  const input = el('input.field.sum-paste', {
    type: 'text',
    placeholder: 'Paste a checksum to compare',
    'aria-label': 'Paste a checksum to compare',
    spellcheck: false,
  }) as HTMLInputElement;
  const verdict = el('div.sum-verdict', { 'aria-live': 'polite' });
  input.addEventListener('input', () => {
    const { matched, verdict: v } = matchChecksum(input.value, sums);
    rows.forEach((row, i) => row.classList.toggle('match', matched.includes(CHECKSUM_ROWS[i].key)));
    verdict.className = `sum-verdict${v === 'match' ? ' ok' : v === 'no_match' ? ' bad' : ''}`;
    verdict.textContent = v === 'match' ? MATCH_VERDICT : v === 'no_match' ? NO_MATCH_VERDICT : '';
  });
  return { view: el('div.sums', null, rows, input, verdict), input };
}

/** The most a checksum file is read of. */
const CHECKSUM_FILE_MAX = 1024 * 1024;

// Checks every file a checksum file names (relative to the checksum file's
// folder), one after another, each as its line's digest says.
async function checkListed(entry: Row, kind: ChecksumKey, out: HTMLElement): Promise<void> {
  out.replaceChildren(el('p.muted', null, `Reading ${entry.name}…`));
  let lines: ChecksumLine[];
  try {
    const head = await readText(entry.path, CHECKSUM_FILE_MAX);
    lines = parseChecksumFile(head.text);
  } catch (err) {
    out.replaceChildren(el('div.field-error', null, messageOf(err)));
    return;
  }
  if (lines.length === 0) {
    out.replaceChildren(el('div.field-error', null, `${entry.name} lists no files.`));
    return;
  }
  const folder = parentPath(entry.path) ?? '';
  const summary = el('div.sum-check-summary', { 'aria-live': 'polite' });
  const list = el('div.sum-checks');
  out.replaceChildren(summary, list);
  let good = 0;
  for (const [i, line] of lines.entries()) {
    summary.textContent = `Checking ${i + 1} of ${lines.length}…`;
    const row = el('div.sum-check', null, el('span.sum-check-name', null, line.name), el('span.sum-check-result.muted', null, '…'));
    list.append(row);
    const result = row.lastElementChild as HTMLElement;
    const path = line.name.startsWith('/') ? line.name : joinPath(folder, line.name);
    try {
      const sums = await checksums(path);
      const ok = sums[digestKind(line.digest, kind)] === line.digest;
      if (ok) good += 1;
      row.classList.add(ok ? 'ok' : 'bad');
      result.className = 'sum-check-result';
      result.textContent = ok ? 'OK' : 'Differs';
    } catch (err) {
      row.classList.add('bad');
      result.className = 'sum-check-result';
      result.textContent = messageOf(err);
    }
    if (!out.isConnected) return;
  }
  summary.textContent = `${good} of ${countNoun(lines.length, 'file')} match.`;
  summary.classList.add(good === lines.length ? 'ok' : 'bad');
}

/** The checksums of a file; a folder, an archive member or nothing gets a notice. */
export async function checksumDialog(entry: Row | null): Promise<void> {
  if (!entry || entry.is_dir || entry.inArchive !== undefined) {
    showToast(PICK_A_FILE);
    return;
  }
  const working = el('p.muted', null, `Working out checksums for ${entry.name}…`);
  const body = el('div.checksums', null, working);
  let ticker: ReturnType<typeof setInterval> | null = null;
  if (entry.size > PROGRESS_FROM_BYTES) {
    const started = Date.now();
    const line = el('div.sum-progress', null, el('progress'), el('span'));
    const text = line.lastElementChild as HTMLElement;
    const tick = () => {
      text.textContent = `Reading ${formatSize(entry.size)} · ${Math.floor((Date.now() - started) / 1000)} s`;
    };
    tick();
    ticker = setInterval(tick, 1000);
    body.append(line);
  }
  const dialog = showDialog<'close'>(`Checksums: ${entry.name}`, body, [{ label: 'Close', value: 'close', primary: true }], { wide: true });
  const stop = () => {
    if (ticker !== null) clearInterval(ticker);
    ticker = null;
  };
  void dialog.done.then(stop);
  try {
    const sums = await checksums(entry.path);
    stop();
    const { view, input } = resultView(sums);
    body.replaceChildren(view);
    // A checksum file can check the files it lists.
    const kind = checksumFileKind(entry.name);
    if (kind) {
      const out = el('div.sum-listed');
      const check = el('button.btn', { type: 'button', onclick: () => void checkListed(entry, kind, out) }, 'Check the files it lists');
      body.append(el('div.sum-listed-head', null, check), out);
    }
    if (body.isConnected) input.focus();
  } catch (err) {
    stop();
    body.replaceChildren(el('div.field-error', null, messageOf(err)));
  }
}
