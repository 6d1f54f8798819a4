// The page's icons: inline line drawings on a 24 by 24 grid, stroked in the
// current text colour; folder, open folder and filled star are two-tone. Every
// icon's markup is a fixed string of this table.
import { openFolderMarkup } from './lib/filetypes';

const GOLD_DARK = '#C99A2E';
const GOLD = '#F2C14E';

const LINES = {
  back: '<path d="M15 5l-7 7 7 7"/>',
  fwd: '<path d="M9 5l7 7-7 7"/>',
  up: '<path d="M12 19V5"/><path d="M5 12l7-7 7 7"/>',
  refresh: '<path d="M20 11a8 8 0 1 0-2.3 5.7"/><path d="M20 4v7h-7"/>',
  search: '<circle cx="11" cy="11" r="6.5"/><path d="m16 16 4.5 4.5"/>',
  star: '<path d="m12 3.5 2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z"/>',
  home: '<path d="M4 11 12 4l8 7"/><path d="M6 9.5V20h12V9.5"/><path d="M10 20v-5h4v5"/>',
  desktop: '<rect x="3" y="4" width="18" height="12" rx="2"/><path d="M9 20h6M12 16v4"/>',
  documents: '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5M9 13h6M9 17h6"/>',
  downloads: '<path d="M12 4v11"/><path d="m7 10 5 5 5-5"/><path d="M5 20h14"/>',
  pictures: '<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="8.5" cy="9.5" r="1.8"/><path d="m21 15-5-5-11 10"/>',
  music: '<path d="M9 18V5.5l11-2V16"/><circle cx="6.5" cy="18" r="2.5"/><circle cx="17.5" cy="16" r="2.5"/>',
  videos: '<rect x="2.5" y="6" width="13" height="12" rx="2"/><path d="m15.5 10.5 6-3.5v10l-6-3.5"/>',
  pc: '<rect x="3" y="4" width="18" height="12" rx="2"/><path d="M8 20h8M12 16v4"/>',
  drive: '<rect x="3" y="7" width="18" height="10" rx="2"/><path d="M7 12h.01M11 12h6"/>',
  usb: '<path d="M9 3h6v5H9z"/><path d="M7 8h10v9a4 4 0 0 1-4 4h-2a4 4 0 0 1-4-4z"/>',
  cloud: '<path d="M7 18a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 9.5a4 4 0 0 1-.5 8.5z"/>',
  clock: '<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 2"/>',
  file: '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/>',
  text: '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5M9 13h6M9 17h4"/>',
  image: '<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="8.5" cy="9.5" r="1.8"/><path d="m21 15-5-5-11 10"/>',
  audio: '<path d="M9 18V5.5l11-2V16"/><circle cx="6.5" cy="18" r="2.5"/><circle cx="17.5" cy="16" r="2.5"/>',
  video: '<rect x="2.5" y="6" width="13" height="12" rx="2"/><path d="m15.5 10.5 6-3.5v10l-6-3.5"/>',
  pdf: '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5M8 18v-5h1.5a1.5 1.5 0 0 1 0 3H8"/>',
  doc: '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/><path d="m8 12 1.6 6 2.4-4.5 2.4 4.5 1.6-6"/>',
  table: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 9.5h18M3 15h18M9 4v16"/>',
  web: '<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c2.5 2.5 3.8 5.5 3.8 9s-1.3 6.5-3.8 9c-2.5-2.5-3.8-5.5-3.8-9S9.5 5.5 12 3z"/>',
  archive: '<rect x="3" y="4" width="18" height="5" rx="1"/><path d="M5 9v9.5A1.5 1.5 0 0 0 6.5 20h11a1.5 1.5 0 0 0 1.5-1.5V9M10 13h4"/>',
  font: '<path d="m6 17 6-13 6 13M8.3 12.5h7.4M4 20.5h16"/>',
  app: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 9h18M6.5 6.5h.01M9 6.5h.01"/>',
  copy: '<rect x="8" y="8" width="12" height="12" rx="2"/><path d="M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2"/>',
  cut: '<circle cx="6" cy="18" r="2.5"/><circle cx="18" cy="18" r="2.5"/><path d="M8 16.5 17 4M16 16.5 7 4"/>',
  paste: '<rect x="5" y="5" width="14" height="16" rx="2"/><path d="M9 5V3.5h6V5M9 11h6M9 15h4"/>',
  trash: '<path d="M4 7h16M10 7V4h4v3M6 7l1 13h10l1-13M10 11v6M14 11v6"/>',
  rename: '<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="m13.5 6.5 4 4"/>',
  newFolder: '<path d="M3 6.5A2.5 2.5 0 0 1 5.5 4H9l2 2h7.5A2.5 2.5 0 0 1 21 8.5v9a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 17.5z"/><path d="M12 10v6M9 13h6"/>',
  undo: '<path d="M9 14 4 9l5-5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>',
  split: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M12 4v16"/>',
  tabs: '<path d="M3 8h18v11a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/><path d="M3 8V5a1 1 0 0 1 1-1h6l1 4"/>',
  preview: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M14 4v16"/>',
  grid: '<rect x="4" y="4" width="6.5" height="6.5" rx="1.5"/><rect x="13.5" y="4" width="6.5" height="6.5" rx="1.5"/><rect x="4" y="13.5" width="6.5" height="6.5" rx="1.5"/><rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.5"/>',
  list: '<path d="M8 6h12M8 12h12M8 18h12M4 6h.01M4 12h.01M4 18h.01"/>',
  eye: '<path d="M2.5 12S6 5 12 5s9.5 7 9.5 7-3.5 7-9.5 7-9.5-7-9.5-7z"/><circle cx="12" cy="12" r="3"/>',
  eyeOff: '<path d="M2.5 12S6 5 12 5c2 0 3.7.8 5.1 1.8M21.5 12s-3.5 7-9.5 7c-2 0-3.7-.8-5.1-1.8"/><path d="M4 20 20 4"/>',
  terminal: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="m7 9 3 3-3 3M12 15h5"/>',
  compare: '<path d="M8 4v16M16 4v16"/><path d="m4 8 4-4 4 4M12 16l4 4 4-4"/>',
  hash: '<path d="M9 4 7 20M17 4l-2 16M4 9h16M3.5 15h16"/>',
  filter: '<path d="M3 5h18l-7 8.5V19l-4 2v-7.5z"/>',
  sliders: '<path d="M4 7h10M18 7h2M4 17h2M10 17h10"/><circle cx="16" cy="7" r="2"/><circle cx="8" cy="17" r="2"/>',
  close: '<path d="M6 6l12 12M18 6 6 18"/>',
  plus: '<path d="M12 5v14M5 12h14"/>',
  caret: '<path d="m8 10 4 4 4-4"/>',
  more: '<path d="M5 12h.01M12 12h.01M19 12h.01"/>',
  open: '<path d="M14 4h6v6M20 4l-9 9"/><path d="M18 14v4a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h4"/>',
  info: '<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5h.01"/>',
  queue: '<path d="M4 6h16M4 12h16M4 18h10"/>',
  zip: '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M10 3v2h2v2h-2v2h2v2h-2v3h2"/>',
  check: '<path d="m5 12.5 4.5 4.5L19 7"/>',
  sync: '<path d="M20 8A8 8 0 0 0 5.5 6.5L4 8M4 16a8 8 0 0 0 14.5 1.5L20 16"/><path d="M4 4v4h4M20 20v-4h-4"/>',
  swap: '<path d="M4 8h14l-4-4M20 16H6l4 4"/>',
  keyboard: '<rect x="2.5" y="6" width="19" height="12" rx="2"/><path d="M6 10h.01M10 10h.01M14 10h.01M18 10h.01M8 14h8"/>',
} as const;

const FOLDER =
  `<path fill="${GOLD_DARK}" d="M2 6.5A2.5 2.5 0 0 1 4.5 4h4.3a1.5 1.5 0 0 1 1.1.5L11.6 6.3H19.5A2.5 2.5 0 0 1 22 8.8V10H2z"/>` +
  `<path fill="${GOLD}" d="M2 8.5h20v9a2.5 2.5 0 0 1-2.5 2.5h-15A2.5 2.5 0 0 1 2 17.5z"/>`;
const STAR_FILL =
  `<path fill="${GOLD}" stroke="${GOLD_DARK}" stroke-width="1.2" stroke-linejoin="round" ` +
  'd="m12 3.5 2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z"/>';

export type IconName = keyof typeof LINES | 'folder' | 'folderOpen' | 'starFill';

const LINE_SVG =
  '<svg class="ic" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" ' +
  'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">';
const FILLED_SVG = '<svg class="ic" viewBox="0 0 24 24" aria-hidden="true" focusable="false">';

const TABLE = new Map<string, string>([
  ...Object.entries(LINES).map(([name, body]) => [name, `${LINE_SVG}${body}</svg>`] as [string, string]),
  ['folder', `${FILLED_SVG}${FOLDER}</svg>`],
  ['folderOpen', openFolderMarkup()],
  ['starFill', `${FILLED_SVG}${STAR_FILL}</svg>`],
]);

/** The markup of a named icon (fixed text). */
export function icon(name: IconName): string {
  return TABLE.get(name) ?? TABLE.get('file')!;
}

/** The product logo: a gold folder with a teal spark on a navy rounded square. */
export const LOGO =
  '<svg class="logo" viewBox="0 0 64 64" role="img" aria-label="Tessel">' +
  '<rect width="64" height="64" rx="14" fill="#0E1A2B"/>' +
  `<path fill="${GOLD_DARK}" d="M10 21a4 4 0 0 1 4-4h12l5 5h19a4 4 0 0 1 4 4v4H10z"/>` +
  `<path fill="${GOLD}" d="M10 27h44v20a4 4 0 0 1-4 4H14a4 4 0 0 1-4-4z"/>` +
  '<path fill="#2DD4BF" d="M49 6l1.6 4.4L55 12l-4.4 1.6L49 18l-1.6-4.4L43 12l4.4-1.6z"/>' +
  '</svg>';
