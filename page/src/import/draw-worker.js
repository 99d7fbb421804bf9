// A page drawer's worker: pdf.js of its own (the library and its parser, loaded by the
// lines the page puts before this script) draws pages on an OffscreenCanvas, the slide's
// PNG and small image are written here and the page's text read. Messages to the worker
// carry `drawer` (the command); pdf.js's worker code, loaded into the same worker,
// listens on it as well and ignores them, as the page's side ignores what pdf.js posts.
// Built on its own into the text the page starts its workers from.
import { encodePng, pngImage, thumbOf } from './encoding.js';
import { pageScale } from './image-info.js';
import { drawPdfPage } from './pdf-page.js';

// pdf.js's temporary canvases (patterns, masks, groups)
const canvasFactory = {
  create(width, height) {
    if (width <= 0 || height <= 0) throw new Error('Invalid canvas size');
    const canvas = new OffscreenCanvas(width, height);
    return { canvas, context: canvas.getContext('2d') };
  },
  reset(pair, width, height) {
    pair.canvas.width = width;
    pair.canvas.height = height;
  },
  destroy(pair) {
    pair.canvas.width = 0;
    pair.canvas.height = 0;
    pair.canvas = null;
    pair.context = null;
  },
};
// Transfer functions and high-contrast colours are drawn through SVG filters of a
// document, which a worker has not: such a page fails here and the page's thread
// draws it.
const noFilters = () => { throw new Error('SVG filters are not drawn in workers'); };
const filterFactory = { addFilter: noFilters, addHCMFilter: noFilters, addHighlightHCMFilter: noFilters, destroy() {} };
const docs = new Map(); // document key -> { task, drawing, cancelled }

async function drawPage(entry, number) {
  const doc = await entry.task.promise;
  if (entry.cancelled) throw new Error('cancelled');
  const page = await doc.getPage(number);
  const newCanvas = (width, height) => new OffscreenCanvas(width, height);
  const drawing = (task) => {
    entry.drawing = task;
  };
  return drawPdfPage(page, pageScale, newCanvas, drawing, async (canvas, ctx, content) => {
    const { data } = ctx.getImageData(0, 0, canvas.width, canvas.height);
    const image = pngImage(encodePng(data, canvas.width, canvas.height), canvas.width, canvas.height);
    return { image, thumbUrl: await thumbOf(canvas), items: content.items };
  });
}

// pdf.js as the lines before this script loaded it into the worker's global scope
const pdfjsLib = self.pdfjsLib;

// Whether pages can be drawn and encoded here.
function ready() {
  if (typeof pdfjsLib !== 'object' || typeof self.pdfjsWorker !== 'object' || typeof FontFace !== 'function'
    || !self.fonts || typeof OffscreenCanvas !== 'function' || typeof FileReaderSync !== 'function') return false;
  const canvas = new OffscreenCanvas(2, 2);
  const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  if (!ctx) return false;
  ctx.fillRect(0, 0, 1, 1);
  return encodePng(ctx.getImageData(0, 0, 2, 2).data, 2, 2).length > 0;
}

self.addEventListener('message', async (event) => {
  const msg = event.data;
  if (!msg || typeof msg.drawer !== 'string') return;
  const entry = docs.get(msg.key);
  try {
    if (msg.drawer === 'probe') {
      postMessage({ id: msg.id, ready: ready() });
    } else if (msg.drawer === 'open') {
      const task = pdfjsLib.getDocument({
        data: msg.data, isEvalSupported: false, ownerDocument: { fonts: self.fonts }, canvasFactory, filterFactory,
      });
      docs.set(msg.key, { task, drawing: null, cancelled: false });
      const doc = await task.promise;
      postMessage({ id: msg.id, pages: doc.numPages });
    } else if (msg.drawer === 'page') {
      if (!entry || entry.cancelled) throw new Error('the document is closed');
      postMessage({ id: msg.id, ...await drawPage(entry, msg.number) });
    } else if (msg.drawer === 'cancel') {
      if (entry) {
        entry.cancelled = true;
        if (entry.drawing) entry.drawing.cancel();
      }
    } else if (msg.drawer === 'close') {
      docs.delete(msg.key);
      if (entry) await entry.task.destroy();
    }
  } catch (err) {
    if (msg.id) postMessage({ id: msg.id, error: String(err && err.message || err), name: err && err.name });
  }
});
