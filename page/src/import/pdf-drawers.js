// PDF pages drawn by workers, two pages at once, each worker with pdf.js of its own (the
// library and its parser run in the worker's thread) drawing on an OffscreenCanvas,
// writing the slide's PNG with png-write.js and its small image there and reading the
// page's text. The page's thread only puts the slides in the course.
// Used where the engine's encoder cannot take a page's bitmap without a copy (WebKit):
// there, pages drawn on the page's thread are read back and handed to workers, and pdf.js
// parses one page at a time in its worker; drawing in two workers makes about a third
// more pages a second on two cores. Where the engine's encoder takes the bitmap
// (Chromium), the page's thread draws and the engine encodes, as that is quicker there
// than drawing in workers (measured: about 18 against 12 pages a second).
// Where workers cannot draw (no OffscreenCanvas or fonts in workers, or pdf.js not
// loadable from a worker), pageDrawers() gives null and the page's thread draws.
import { ENCODING_SOURCE, encoderKind } from './png-encoder.js';
import { makePageScale, RENDER_SCALE, MAX_CANVAS_SIDE } from './image-info.js';
import { drawPdfPage } from './pdf-page.js';

export const DRAWER_WORKERS = 2;

// Messages to the worker carry `drawer` (the command); pdf.js's worker code, loaded
// into the same worker, listens on it as well and ignores them, as the page's side
// ignores what pdf.js posts.
const workerSource = (library, parser) => `
importScripts(${JSON.stringify(library)}, ${JSON.stringify(parser)});
${ENCODING_SOURCE}
const pageScale = (${makePageScale.toString()})(${RENDER_SCALE}, ${MAX_CANVAS_SIDE});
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

const drawPdfPage = ${drawPdfPage.toString()};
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
    const png = encodePng(data, canvas.width, canvas.height);
    const image = new Blob([png], { type: 'image/png' });
    return { dataUrl: dataUrlOf(image), thumbUrl: await thumbOf(canvas), items: content.items, image, crc: crc32(png) };
  });
}

// Whether pages can be drawn and encoded here.
function ready() {
  if (typeof pdfjsLib !== 'object' || typeof pdfjsWorker !== 'object' || typeof FontFace !== 'function'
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
`;

// The workers failed or went away: not a fault of the document.
export class DrawerFailure extends Error {}

let pool = null; // Promise of the list of ready workers, empty where none can draw
let nextId = 0;
let nextKey = 0;

// A worker that failed takes the others of its pool with it: their pages in hand fail
// (and are drawn on the page's thread), later calls fail at once rather than wait on a
// worker that is gone, and the next document starts a new pool.
function retire(workers, reason) {
  for (const w of workers) {
    if (w.dead) continue;
    w.dead = true;
    w.worker.terminate();
    for (const { fail } of w.pending.values()) fail(new DrawerFailure(reason));
    w.pending.clear();
  }
}

function startWorker(source) {
  return new Promise((resolve) => {
    let worker;
    try {
      worker = new Worker(source);
    } catch {
      resolve(null);
      return;
    }
    // `group`: the pool the worker is in, once it is in one
    const entry = { worker, pending: new Map(), dead: false, group: null };
    entry.call = (message, transfer = []) => new Promise((ok, fail) => {
      if (entry.dead) {
        fail(new DrawerFailure('page drawer stopped'));
        return;
      }
      nextId += 1;
      entry.pending.set(nextId, { ok, fail, key: message.key });
      worker.postMessage({ ...message, id: nextId }, transfer);
    });
    entry.failed = (reason) => {
      if (entry.group) {
        if (pool === entry.group.ready) pool = null;
        retire(entry.group.workers, reason);
      } else {
        retire([entry], reason);
      }
      resolve(null);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      entry.failed(`page drawer failed: ${e.message || 'error'}`);
    };
    worker.onmessage = (e) => {
      const msg = e.data;
      const request = msg && entry.pending.get(msg.id);
      if (!request) return;
      entry.pending.delete(msg.id);
      if (msg.error === undefined) {
        request.ok(msg);
        return;
      }
      const err = new Error(msg.error);
      if (msg.name) err.name = msg.name;
      request.fail(err);
    };
    entry.call({ drawer: 'probe' }).then((answer) => {
      if (answer.ready) {
        resolve(entry);
      } else {
        retire([entry], 'page drawer cannot draw here');
        resolve(null);
      }
    }, () => {
      retire([entry], 'page drawer did not start');
      resolve(null);
    });
  });
}

async function startPool() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') return [];
  if (await encoderKind() !== 'pixels') return [];
  const vendor = (name) => new URL(`vendor/${name}`, document.baseURI).href;
  const source = URL.createObjectURL(new Blob([workerSource(vendor('pdf.min.js'), vendor('pdf.worker.min.js'))],
    { type: 'text/javascript' }));
  const workers = (await Promise.all(Array.from({ length: DRAWER_WORKERS }, () => startWorker(source)))).filter(Boolean);
  URL.revokeObjectURL(source);
  // one worker alone would draw no faster than the page's thread
  if (workers.length < DRAWER_WORKERS) {
    retire(workers, 'page drawers not started');
    return [];
  }
  return workers;
}

// Opens the document's bytes in every worker. Resolves to { pages, depth, draw(number),
// cancel(), close() }: draw resolves to { dataUrl, thumbUrl, items, image, crc } (items:
// the page's text items as pdf.js gives them; image: the PNG as a Blob, crc the CRC of
// its bytes); depth is how many pages may be asked for at once
// to keep every worker busy. Rejects with pdf.js's error (its name kept) where the
// document cannot be read, with a DrawerFailure where a worker failed.
async function openDocument(workers, data) {
  nextKey += 1;
  const key = nextKey;
  const copies = workers.map((_, i) => (i === 0 ? data : data.slice()));
  const opened = workers.map((w, i) => w.call({ drawer: 'open', key, data: copies[i] }, [copies[i].buffer]));
  const cancel = () => {
    for (const w of workers) {
      w.worker.postMessage({ drawer: 'cancel', key });
      // pages asked for and not yet drawn are dropped at once
      for (const [id, request] of w.pending) {
        if (request.key === key) {
          w.pending.delete(id);
          request.fail(new Error('cancelled'));
        }
      }
    }
  };
  const close = () => {
    for (const w of workers) w.call({ drawer: 'close', key }).catch(() => {});
  };
  let pages;
  try {
    [{ pages }] = await Promise.all(opened);
  } catch (err) {
    close();
    throw err;
  }
  const draw = (number) => {
    // the worker with the fewest pages in hand
    const w = workers.reduce((a, b) => (b.pending.size < a.pending.size ? b : a));
    return w.call({ drawer: 'page', key, number });
  };
  return { pages, depth: 2 * workers.length, draw, cancel, close };
}

// Resolves to { open(data) } (see openDocument), or null where workers cannot draw pages.
export async function pageDrawers() {
  if (!pool) {
    const ready = startPool();
    pool = ready;
    ready.then((workers) => {
      const group = { ready, workers };
      for (const w of workers) w.group = group;
    });
  }
  const workers = await pool;
  return workers.length ? { open: (data) => openDocument(workers, data) } : null;
}
