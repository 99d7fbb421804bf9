// PNG images of rendered PDF pages, encoded by workers so that the next page is
// drawn while this one is encoded; where workers cannot encode, the page's canvas
// encodes itself on the page's thread.
// Engines that encode a "bitmaprenderer" canvas get an ImageBitmap of the page, taken
// without a copy, and their own encoder is used (Chromium's is quick). The others
// (WebKit) get the page's pixels, read from its canvas (cheap there, as pages are drawn
// with willReadFrequently), and the worker writes the PNG with png-write.js: WebKit's
// own encoder takes about 80 ms for a 1920 x 1080 page, png-write.js well under half.
import { imageOfBytes } from '../formats/slide-image.js';
// The worker (encode-worker.js), built on its own: the page starts its workers from
// this text, which only the build supplies.
import WORKER_SOURCE from 'velmora:encode-worker';

// Encoding takes longer than drawing in some engines (WebKit: about 80 ms for a 1920 x
// 1080 page, four times its drawing), so two workers encode pages side by side. More
// gain nothing measurable and crowd out the page and the pdf.js worker on a small
// machine (WebKit reports 4 processors on a machine with 2).
export const ENCODER_WORKERS = 2;

let pool = null; // Promise of the list of ready workers, empty where none can encode
let nextId = 0;

function startWorker(probe) {
  return new Promise((resolve) => {
    let worker;
    try {
      worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
    } catch {
      resolve(null);
      return;
    }
    const entry = { worker, pending: new Map(), takes: null };
    worker.postMessage({ probe }, probe);
    worker.onerror = (e) => {
      for (const { reject } of entry.pending.values()) reject(new Error(`PNG worker failed: ${e.message || 'error'}`));
      entry.pending.clear();
      pool = null; // the next page starts new workers
      resolve(null);
    };
    worker.onmessage = (e) => {
      const msg = e.data;
      if ('ready' in msg) {
        // what the worker takes: 'bitmap' or 'pixels'
        entry.takes = msg.ready;
        if (!msg.ready) worker.terminate();
        resolve(msg.ready ? entry : null);
        return;
      }
      const request = entry.pending.get(msg.id);
      if (!request) return;
      entry.pending.delete(msg.id);
      if (msg.error) request.reject(new Error(msg.error));
      else request.resolve({ image: msg.image, thumbUrl: msg.thumbUrl });
    };
  });
}

// `count` small bitmaps taken from a canvas of the page, as real pages are, for the
// workers' probe; null where none can be taken. The bitmaps copy the canvas when asked
// for, so it is released at once.
async function sampleBitmaps(count) {
  const canvas = document.createElement('canvas');
  canvas.width = 2;
  canvas.height = 2;
  canvas.getContext('2d').fillRect(0, 0, 1, 1);
  try {
    const taken = Array.from({ length: count }, () => createImageBitmap(canvas));
    canvas.width = 0;
    canvas.height = 0;
    return await Promise.all(taken);
  } catch {
    return null;
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}

async function startPool() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') {
    return [];
  }
  // two small bitmaps for each worker's first try
  const samples = await sampleBitmaps(2 * ENCODER_WORKERS);
  if (!samples) return [];
  const workers = await Promise.all(Array.from({ length: ENCODER_WORKERS },
    (_, i) => startWorker(samples.slice(2 * i, 2 * i + 2))));
  return workers.filter(Boolean);
}

// The page's PNG encoded by its own canvas, as an image value. Resolves once the canvas
// has handed over its pixels (it may be released then).
function encodeOnPage(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      // a canvas the browser could not allocate gives no Blob
      if (!blob || blob.type !== 'image/png' || blob.size === 0) {
        reject(new Error('the page did not encode'));
        return;
      }
      resolve({ encoded: blob.arrayBuffer().then((bytes) => ({
        image: imageOfBytes(new Uint8Array(bytes), { type: 'image/png' }), thumbUrl: null,
      })) });
    }, 'image/png');
  });
}

// How the workers encode pages: 'bitmap' (the engine's encoder takes a page's bitmap
// without a copy), 'pixels' (png-write.js on the page's pixels), or null where no
// worker can encode.
export async function encoderKind() {
  pool ||= startPool();
  const workers = await pool;
  return workers.length ? workers[0].takes : null;
}

// How many pages may be encoding at once: as many as there are workers, or one.
export async function encodingSlots() {
  pool ||= startPool();
  return Math.max(1, (await pool).length);
}

// Takes the canvas's pixels and starts encoding them. Resolves, once the canvas may be
// released, to { encoded: Promise<{ image, thumbUrl }> }: the encoding may still be under
// way then. image is the slide's image value (the PNG); thumbUrl is null where the
// slide's small image is left to be made later.
export async function startPngEncoding(canvas) {
  pool ||= startPool();
  const workers = await pool;
  if (workers.length === 0) {
    return encodeOnPage(canvas);
  }
  // the worker with the fewest pages in hand
  const entry = workers.reduce((a, b) => (b.pending.size < a.pending.size ? b : a));
  nextId += 1;
  const id = nextId;
  const encoded = new Promise((resolve, reject) => entry.pending.set(id, { resolve, reject }));
  if (entry.takes === 'pixels') {
    const { width, height } = canvas;
    const pixels = canvas.getContext('2d').getImageData(0, 0, width, height).data.buffer;
    entry.worker.postMessage({ id, width, height, pixels }, [pixels]);
  } else {
    const bitmap = await createImageBitmap(canvas);
    entry.worker.postMessage({ id, bitmap }, [bitmap]);
  }
  return { encoded };
}
