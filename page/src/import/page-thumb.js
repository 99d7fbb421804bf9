// The small image of a slide made straight from the canvas its page was drawn on, while
// that canvas is still at hand: the same size and JPEG quality as the small images made
// later from a slide's image, without decoding the page's PNG again. Null when the
// browser would not make it; the slide then gets its small image the usual way.
import { THUMB_WIDTH, THUMB_QUALITY } from '../arrange/thumbs.js';

export function pageThumb(source) {
  const { width, height } = source;
  if (!width || !height) return null;
  const canvas = document.createElement('canvas');
  canvas.width = THUMB_WIDTH;
  canvas.height = Math.max(1, Math.round((height * THUMB_WIDTH) / width));
  try {
    const ctx = canvas.getContext('2d', { alpha: false });
    if (!ctx) return null;
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(source, 0, 0, canvas.width, canvas.height);
    const url = canvas.toDataURL('image/jpeg', THUMB_QUALITY);
    return url.startsWith('data:image/jpeg') ? url : null;
  } catch {
    return null;
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}
