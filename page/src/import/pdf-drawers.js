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
import { encoderKind } from './png-encoder.js';
// The worker (draw-worker.js), built on its own (the build supplies the text); the page
// puts the lines that load pdf.js into it before it.
import DRAW_WORKER_SOURCE from 'velmora:draw-worker';

export const DRAWER_WORKERS = 2;

const workerSource = (library, parser) => `importScripts(${JSON.stringify(library)}, ${JSON.stringify(parser)});\n${DRAW_WORKER_SOURCE}`;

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
// cancel(), close() }: draw resolves to { image, thumbUrl, items } (image: the slide's
// image value, the PNG; items: the page's text items as pdf.js gives them); depth is how many pages may be asked for at once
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
