// The PNG worker: first says whether it can encode at all, and how (see probe), then
// answers each { id, bitmap } or { id, width, height, pixels } with { id, image,
// thumbUrl } (see encoding.js) or { id, error }. Built on its own into the text the page
// starts its workers from.
import { probe, fromBitmap, fromPixels } from './encoding.js';

onmessage = async (event) => {
  const msg = event.data;
  if (msg.probe) {
    postMessage({ ready: await probe(msg.probe) });
    return;
  }
  try {
    postMessage({ id: msg.id, ...await (msg.bitmap ? fromBitmap(msg.bitmap) : fromPixels(msg.pixels, msg.width, msg.height)) });
  } catch (err) {
    postMessage({ id: msg.id, error: String(err && err.message || err) });
  }
};
