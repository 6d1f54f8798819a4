// Pictures, video and sound, streamed by the web engine from the file's
// asset URL. An element that fails to load turns, once, into the can't-show
// panel without "Show bytes".
import { assetUrl } from '../backend/api';
import { el } from '../dom';
import { icon } from '../icons';
import { describeType, type FileType } from '../lib/filetypes';
import { mediaFallbackType } from '../lib/preview';
import { page } from '../state';
import { cantShowPanel, type Shown } from './cant_show';

type MediaKind = 'image' | 'video' | 'audio';

function fallBack(kind: MediaKind, entry: Shown, type: FileType | undefined, media: HTMLElement, root: HTMLElement): void {
  media.addEventListener(
    'error',
    () => {
      const substitute = mediaFallbackType(kind, type, describeType(entry.name, false), page.platform === 'posix');
      root.replaceChildren(cantShowPanel(entry, substitute));
      root.classList.add('failed');
    },
    { once: true },
  );
}

export function imageView(entry: Shown, type: FileType | undefined): HTMLElement {
  const img = el('img.pv-image', { src: assetUrl(entry.path), alt: entry.name, draggable: false });
  const root = el('div.media-view.image', null, img);
  fallBack('image', entry, type, img, root);
  return root;
}

export function videoView(entry: Shown, type: FileType | undefined): HTMLElement {
  const video = el('video.pv-video', { controls: true, preload: 'metadata', src: assetUrl(entry.path) });
  const root = el('div.media-view.video', null, video);
  fallBack('video', entry, type, video, root);
  return root;
}

export function audioView(entry: Shown, type: FileType | undefined): HTMLElement {
  const audio = el('audio.pv-audio', { controls: true, preload: 'metadata', src: assetUrl(entry.path) });
  const root = el(
    'div.media-view.audio',
    null,
    el('span.audio-glyph', { html: icon('audio') }),
    el('div.audio-title', null, entry.name),
    audio,
  );
  fallBack('audio', entry, type, audio, root);
  return root;
}
