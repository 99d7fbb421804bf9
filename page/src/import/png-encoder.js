// PNG data URLs of rendered PDF pages. Where the engine allows, workers encode them
// from an ImageBitmap of the page's canvas, so that the next page is drawn while this
// one is encoded; elsewhere the page's canvas encodes itself on the page's thread.
// Engines that encode a "bitmaprenderer" canvas take the bitmap without a copy, and
// their own encoder is used (Chromium's is quick). The others (WebKit) would have to
// draw the bitmap into a canvas first, and their encoder is slow (about 80 ms for a
// 1920 x 1080 page, four times its drawing): there the worker reads the pixels and
// writes the PNG with png-write.js, in well under half that time.
import { makePngWriter } from './png-write.js';
import { THUMB_WIDTH, THUMB_QUALITY } from '../arrange/thumbs.js';

// The worker: first says whether it can encode at all (two small bitmaps taken from a
// canvas, as real pages are), then answers each { id, bitmap } with { id, dataUrl,
// thumbUrl } or { id, error }. The thumbUrl is the slide's small image (as the grid
// shows it), made here from the page's pixels rather than later from its PNG on the
// page's thread; null where it could not be made.
const WORKER_SOURCE = `
const encodePng = (${makePngWriter.toString()})();
let own = false;
async function engineBlob(bitmap) {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const renderer = canvas.getContext('bitmaprenderer');
  if (!renderer) throw new Error('no bitmaprenderer context');
  renderer.transferFromImageBitmap(bitmap);
  const blob = await canvas.convertToBlob({ type: 'image/png' });
  canvas.width = 0;
  canvas.height = 0;
  if (blob.type !== 'image/png' || blob.size === 0) throw new Error('the image did not encode');
  return blob;
}
async function thumbOf(source) {
  try {
    const canvas = new OffscreenCanvas(${THUMB_WIDTH}, Math.max(1, Math.round((source.height * ${THUMB_WIDTH}) / source.width)));
    const ctx = canvas.getContext('2d', { alpha: false });
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(source, 0, 0, canvas.width, canvas.height);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: ${THUMB_QUALITY} });
    return blob.type === 'image/jpeg' ? new FileReaderSync().readAsDataURL(blob) : null;
  } catch {
    return null;
  }
}
function ownBlob(bitmap, thumbs) {
  const { width, height } = bitmap;
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('no 2d context for ' + width + ' x ' + height);
  ctx.drawImage(bitmap, 0, 0);
  bitmap.close();
  const pixels = ctx.getImageData(0, 0, width, height).data;
  const thumb = thumbs && thumbOf(canvas);
  const blob = new Blob([encodePng(pixels, width, height)], { type: 'image/png' });
  return { blob, thumb };
}
const dataUrlOf = (blob) => new FileReaderSync().readAsDataURL(blob);
async function encode(bitmap) {
  if (own) {
    const { blob, thumb } = ownBlob(bitmap, true);
    return { dataUrl: dataUrlOf(blob), thumbUrl: await thumb };
  }
  const thumbUrl = await thumbOf(bitmap);
  return { dataUrl: dataUrlOf(await engineBlob(bitmap)), thumbUrl };
}
// Two small bitmaps: the engine's encoder with a bitmaprenderer canvas on the first;
// where that fails, the pixels are drawn out and written by png-write.js.
async function probe([first, second]) {
  if (typeof OffscreenCanvas !== 'function' || typeof FileReaderSync !== 'function') return false;
  try {
    await engineBlob(first);
    return true;
  } catch {
    try {
      own = ownBlob(second, false).blob.size > 0;
      return own;
    } catch {
      return false;
    }
  }
}
onmessage = async (event) => {
  if (event.data.probe) {
    postMessage({ ready: await probe(event.data.probe) });
    return;
  }
  const { id, bitmap } = event.data;
  try {
    postMessage({ id, ...await encode(bitmap) });
  } catch (err) {
    postMessage({ id, error: String(err && err.message || err) });
  }
};
`;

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
    const entry = { worker, pending: new Map() };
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
        if (!msg.ready) worker.terminate();
        resolve(msg.ready ? entry : null);
        return;
      }
      const request = entry.pending.get(msg.id);
      if (!request) return;
      entry.pending.delete(msg.id);
      if (msg.error) request.reject(new Error(msg.error));
      else request.resolve({ dataUrl: msg.dataUrl, thumbUrl: msg.thumbUrl });
    };
  });
}

async function startPool() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') {
    return [];
  }
  // two small bitmaps for each worker's first try
  const canvas = document.createElement('canvas');
  canvas.width = 2;
  canvas.height = 2;
  canvas.getContext('2d').fillRect(0, 0, 1, 1);
  let samples;
  try {
    samples = await Promise.all(Array.from({ length: 2 * ENCODER_WORKERS }, () => createImageBitmap(canvas)));
  } catch {
    return [];
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
  const workers = await Promise.all(Array.from({ length: ENCODER_WORKERS },
    (_, i) => startWorker(samples.slice(2 * i, 2 * i + 2))));
  return workers.filter(Boolean);
}

function encodeOnPage(canvas) {
  const dataUrl = canvas.toDataURL('image/png');
  // a canvas the browser could not allocate encodes as "data:,"
  if (!dataUrl.startsWith('data:image/png;base64,')) throw new Error('the page did not encode');
  return dataUrl;
}

// How many pages may be encoding at once: as many as there are workers, or one.
export async function encodingSlots() {
  pool ||= startPool();
  return Math.max(1, (await pool).length);
}

// Takes the canvas's pixels and starts encoding them. Resolves, once the canvas may be
// released, to { encoded: Promise<{ dataUrl, thumbUrl }> }: the encoding may still be
// under way then. thumbUrl is null where the slide's small image is left to be made
// later.
export async function startPngEncoding(canvas) {
  pool ||= startPool();
  const workers = await pool;
  if (workers.length === 0) return { encoded: Promise.resolve({ dataUrl: encodeOnPage(canvas), thumbUrl: null }) };
  const bitmap = await createImageBitmap(canvas);
  // the worker with the fewest pages in hand
  const entry = workers.reduce((a, b) => (b.pending.size < a.pending.size ? b : a));
  nextId += 1;
  const id = nextId;
  const encoded = new Promise((resolve, reject) => entry.pending.set(id, { resolve, reject }));
  entry.worker.postMessage({ id, bitmap }, [bitmap]);
  return { encoded };
}
