// PNG data URLs of rendered PDF pages. The page's pixels are read once and handed to a
// worker, which writes the PNG itself (png-write.js: rows of the same pixels, deflated
// by the engine's CompressionStream) while the next page is drawn. The engines' own
// canvas encoders are far slower in WebKit (about 80 ms for a 1920 x 1080 page, four
// times its drawing, with every row filter tried). Where workers or CompressionStream
// are missing, the page's canvas encodes itself on the page's thread.
import { makePngWriter } from './png-write.js';

// The worker: first says whether it can encode at all (a 2 x 1 image), then answers
// each { id, width, height, pixels } with { id, dataUrl } or { id, error }.
const WORKER_SOURCE = `
const encodePng = (${makePngWriter.toString()})();
const dataUrlOf = (blob) => new FileReaderSync().readAsDataURL(blob);
async function probe() {
  if (typeof CompressionStream !== 'function' || typeof FileReaderSync !== 'function') return false;
  try {
    const url = dataUrlOf(await encodePng(new Uint8Array([1, 2, 3, 255, 4, 5, 6, 255]), 2, 1));
    return url.startsWith('data:image/png;base64,');
  } catch {
    return false;
  }
}
onmessage = async (event) => {
  if (event.data.probe) {
    postMessage({ ready: await probe() });
    return;
  }
  const { id, width, height, pixels } = event.data;
  try {
    postMessage({ id, dataUrl: dataUrlOf(await encodePng(new Uint8Array(pixels), width, height)) });
  } catch (err) {
    postMessage({ id, error: String(err && err.message || err) });
  }
};
`;

// Several workers write pages side by side.
export const ENCODER_WORKERS = Math.min(4, Math.max(2, Number(globalThis.navigator?.hardwareConcurrency) || 2));

let pool = null; // Promise of the list of ready workers, empty where none can encode
let nextId = 0;

function startWorker() {
  return new Promise((resolve) => {
    let worker;
    try {
      worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
    } catch {
      resolve(null);
      return;
    }
    const entry = { worker, pending: new Map() };
    worker.postMessage({ probe: true });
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
      else request.resolve(msg.dataUrl);
    };
  });
}

async function startPool() {
  if (typeof Worker !== 'function') return [];
  const workers = await Promise.all(Array.from({ length: ENCODER_WORKERS }, startWorker));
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
// released, to { dataUrl: Promise<string> }: the encoding may still be under way then.
export async function startPngEncoding(canvas) {
  pool ||= startPool();
  const workers = await pool;
  if (workers.length === 0) return { dataUrl: Promise.resolve(encodeOnPage(canvas)) };
  const { width, height } = canvas;
  const pixels = canvas.getContext('2d').getImageData(0, 0, width, height).data.buffer;
  // the worker with the fewest pages in hand
  const entry = workers.reduce((a, b) => (b.pending.size < a.pending.size ? b : a));
  nextId += 1;
  const id = nextId;
  const dataUrl = new Promise((resolve, reject) => entry.pending.set(id, { resolve, reject }));
  entry.worker.postMessage({ id, width, height, pixels }, [pixels]);
  return { dataUrl };
}
