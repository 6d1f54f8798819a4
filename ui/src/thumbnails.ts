// The thumbnails of the grid view: which rows get one, and the cache of
// decoded pictures the tiles share.
import { assetUrl } from './backend/api';
import { el } from './dom';
import { thumbnailFits } from './lib/filetypes';
import type { Row } from './state';

/** Whether a row gets an image thumbnail in the grid. */
export function thumbnailable(row: Row): boolean {
  return !row.is_dir && !row.broken_link && row.inArchive === undefined && thumbnailFits(row.name, row.size);
}

// Decoded thumbnails, newest last, reused when their tile scrolls back into
// view instead of being asked for and decoded again. The key holds the
// file's size and time, so a changed file gets a fresh picture.
const THUMBS_KEPT = 400;
const thumbs = new Map<string, HTMLImageElement>();

export function thumbKey(row: Row): string {
  return `${row.path}\u0000${row.size}\u0000${row.modified}`;
}

function keepThumb(key: string, img: HTMLImageElement): void {
  thumbs.delete(key);
  thumbs.set(key, img);
  if (thumbs.size > THUMBS_KEPT) thumbs.delete(thumbs.keys().next().value!);
}

// One decode per picture at a time, however often its tile is redrawn.
const decoding = new Map<string, Promise<HTMLImageElement | null>>();

function decodedThumb(key: string, url: string): Promise<HTMLImageElement | null> {
  let pending = decoding.get(key);
  if (!pending) {
    const img = el('img', { src: url, decoding: 'async', draggable: false, alt: '' });
    pending = img
      .decode()
      .then(
        () => {
          keepThumb(key, img);
          return img;
        },
        () => null,
      )
      .finally(() => decoding.delete(key));
    decoding.set(key, pending);
  }
  return pending;
}

// A kept picture shown elsewhere (the other pane) is copied, not moved.
function placeThumb(pic: HTMLElement, img: HTMLImageElement): void {
  pic.replaceChildren(img.isConnected ? (img.cloneNode() as HTMLImageElement) : img);
}

/**
 * A tile's picture: the placeholder (the type icon) at once, the thumbnail
 * once decoded; a picture that can't be decoded leaves the placeholder.
 * `look` is what the tile shows; a tile that shows another row by the time
 * the picture is decoded keeps what it has.
 */
export function showThumb(pic: HTMLElement, row: Row, look: string, placeholder: () => Node): void {
  const key = thumbKey(row);
  const kept = thumbs.get(key);
  if (kept) {
    keepThumb(key, kept);
    placeThumb(pic, kept);
    return;
  }
  pic.replaceChildren(placeholder());
  const base = assetUrl(row.path);
  const url = `${base}${base.includes('?') ? '&' : '?'}v=${row.size}-${row.modified}`;
  void decodedThumb(key, url).then((img) => {
    // The slot may show another row by now.
    if (img && pic.dataset.look === look) placeThumb(pic, img);
  });
}
