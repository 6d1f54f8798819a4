// PDF pages drawn by pdf.js onto canvases: the first page in the preview
// pane, every page in the viewer, each drawn when it scrolls into sight. The
// library and its worker are bundled into the page and loaded on first use;
// the file is fetched from its asset URL, in ranges where the route allows.
import { assetUrl } from '../backend/api';
import { messageOf } from '../backend/transport';
import { el } from '../dom';
import type { Shown } from './cant_show';

type PdfLib = typeof import('pdfjs-dist/legacy/build/pdf.mjs');
type PdfDocument = Awaited<ReturnType<PdfLib['getDocument']>['promise']>;

let library: Promise<PdfLib> | null = null;

function loadLibrary(): Promise<PdfLib> {
  library ??= Promise.all([
    import('pdfjs-dist/legacy/build/pdf.mjs'),
    import('pdfjs-dist/legacy/build/pdf.worker.min.mjs?url'),
  ]).then(([lib, worker]) => {
    lib.GlobalWorkerOptions.workerSrc = worker.default;
    return lib;
  });
  return library;
}

// Draws one page to fit `width` CSS pixels, sharp on high-density screens.
async function drawPage(doc: PdfDocument, number: number, canvas: HTMLCanvasElement, width: number): Promise<void> {
  const pdfPage = await doc.getPage(number);
  const base = pdfPage.getViewport({ scale: 1 });
  const scale = width / base.width;
  const ratio = window.devicePixelRatio || 1;
  const viewport = pdfPage.getViewport({ scale: scale * ratio });
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  canvas.style.width = `${Math.floor(viewport.width / ratio)}px`;
  canvas.style.aspectRatio = `${viewport.width} / ${viewport.height}`;
  await pdfPage.render({ canvas, viewport }).promise;
  pdfPage.cleanup();
}

const widthOf = (node: HTMLElement): number => Math.max(120, (node.clientWidth || 300) - 24);

export function pdfView(entry: Shown, full: boolean): HTMLElement {
  const root = el('div.pdf-view', { class: full ? 'full' : '', title: entry.name }, el('div.view-wait', null, 'Opening…'));
  void (async () => {
    let task: { destroy(): Promise<void> } | null = null;
    try {
      const lib = await loadLibrary();
      const loading = lib.getDocument({ url: assetUrl(entry.path), disableAutoFetch: true });
      task = loading;
      const doc = await loading.promise;
      const first = el('canvas.pdf-page', { 'data-page': '1' });
      root.replaceChildren(first);
      await drawPage(doc, 1, first, widthOf(root));
      if (!full) {
        void loading.destroy();
        return;
      }
      const held = doc;
      const pages: HTMLCanvasElement[] = [];
      for (let n = 2; n <= held.numPages; n++) {
        const c = el('canvas.pdf-page.pending', { 'data-page': String(n) });
        c.style.width = first.style.width;
        c.style.aspectRatio = first.style.aspectRatio;
        pages.push(c);
      }
      root.append(...pages);
      const seen = new IntersectionObserver(
        (items) => {
          for (const item of items) {
            if (!item.isIntersecting) continue;
            const c = item.target as HTMLCanvasElement;
            seen.unobserve(c);
            c.classList.remove('pending');
            void drawPage(held, Number(c.dataset.page), c, widthOf(root)).catch(() => undefined);
          }
        },
        { root, rootMargin: '400px' },
      );
      pages.forEach((c) => seen.observe(c));
      // Once the view is gone (the viewer stepped on or closed), let the document go.
      const watch = setInterval(() => {
        if (root.isConnected) return;
        clearInterval(watch);
        seen.disconnect();
        void loading.destroy();
      }, 2000);
    } catch (err) {
      root.replaceChildren(el('div.view-error', null, messageOf(err)));
      if (task !== null) void task.destroy();
    }
  })();
  return root;
}
