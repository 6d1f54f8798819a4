// The font view: the file loaded as a web font under a fresh family name and
// a sample line at four sizes.
import { assetUrl } from '../backend/api';
import { el } from '../dom';
import { FONT_SAMPLE, FONT_SAMPLE_SIZES } from '../lib/preview';
import type { Shown } from './cant_show';

export function fontView(entry: Shown): HTMLElement {
  const root = el('div.font-view');
  const family = 'pv' + Math.random().toString(36).slice(2, 8).padEnd(6, '0');
  const face = new FontFace(family, `url("${assetUrl(entry.path).replace(/"/g, '%22')}")`);
  face.load().then(
    (loaded) => {
      document.fonts.add(loaded);
      root.replaceChildren(
        ...FONT_SAMPLE_SIZES.map((px) => el('div.font-sample', { style: `font-family:"${family}";font-size:${px}px` }, FONT_SAMPLE)),
      );
    },
    () => root.replaceChildren(el('div.view-error', null, "This font couldn't be loaded.")),
  );
  return root;
}
