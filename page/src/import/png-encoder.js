// PNG data URLs of rendered PDF pages. Where the engine allows, a worker encodes them
// with the engine's own encoder on an OffscreenCanvas, so that the next page is drawn
// while this one is encoded (in WebKit the encoding takes longer than the drawing);
// elsewhere the page's canvas encodes itself on the page's thread.

// The worker: first says whether it can encode at all, then answers each
// { id, bitmap } with { id, dataUrl } or { id, error }.
const WORKER_SOURCE = `
const able = typeof OffscreenCanvas === 'function' && typeof FileReaderSync === 'function'
  && typeof OffscreenCanvas.prototype.convertToBlob === 'function';
postMessage({ ready: able });
onmessage = async (event) => {
  const { id, bitmap } = event.data;
  try {
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('no 2d context for ' + bitmap.width + ' x ' + bitmap.height);
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close();
    const blob = await canvas.convertToBlob({ type: 'image/png' });
    canvas.width = 0;
    canvas.height = 0;
    if (blob.type !== 'image/png' || blob.size === 0) throw new Error('the image did not encode');
    postMessage({ id, dataUrl: new FileReaderSync().readAsDataURL(blob) });
  } catch (err) {
    postMessage({ id, error: String(err && err.message || err) });
  }
};
`;

let encoder = null; // Promise of { worker, pending } or null where no worker can encode
let nextId = 0;

function startWorker() {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') {
    return Promise.resolve(null);
  }
  return new Promise((resolve) => {
    let worker;
    try {
      worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
    } catch {
      resolve(null);
      return;
    }
    const pending = new Map();
    const fail = (message) => {
      for (const { reject } of pending.values()) reject(new Error(message));
      pending.clear();
      encoder = null; // the next page starts a new worker
      resolve(null);
    };
    worker.onerror = (e) => fail(`PNG worker failed: ${e.message || 'error'}`);
    worker.onmessage = (e) => {
      const msg = e.data;
      if ('ready' in msg) {
        resolve(msg.ready ? { worker, pending } : null);
        if (!msg.ready) worker.terminate();
        return;
      }
      const request = pending.get(msg.id);
      if (!request) return;
      pending.delete(msg.id);
      if (msg.error) request.reject(new Error(msg.error));
      else request.resolve(msg.dataUrl);
    };
  });
}

function encodeOnPage(canvas) {
  const dataUrl = canvas.toDataURL('image/png');
  // a canvas the browser could not allocate encodes as "data:,"
  if (!dataUrl.startsWith('data:image/png;base64,')) throw new Error('the page did not encode');
  return dataUrl;
}

// Takes the canvas's pixels and starts encoding them. Resolves, once the canvas may be
// released, to { dataUrl: Promise<string> }: the encoding may still be under way then.
export async function startPngEncoding(canvas) {
  encoder ||= startWorker();
  const off = await encoder;
  if (!off) return { dataUrl: Promise.resolve(encodeOnPage(canvas)) };
  const bitmap = await createImageBitmap(canvas);
  nextId += 1;
  const id = nextId;
  const dataUrl = new Promise((resolve, reject) => off.pending.set(id, { resolve, reject }));
  off.worker.postMessage({ id, bitmap }, [bitmap]);
  return { dataUrl };
}
