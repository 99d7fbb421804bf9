// Files chosen or dropped by the author become slides: JPEG and PNG images unchanged,
// PDF documents page by page. Other types are passed over without a word.
import { state } from '../state.js';
import { appendSlide } from '../model/model.js';
import { handlePdf } from './pdf.js';
import { slidesLanded } from './landed.js';

export function fileKind(type) {
  const t = String(type || '');
  if (t === 'application/pdf') return 'pdf';
  if (t.includes('image/jpeg') || t.includes('image/png')) return 'image';
  return null;
}

function readDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.onabort = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

// An image slide carries the file's own bytes; a read that fails adds nothing.
export async function handleImage(file) {
  const epoch = state.courseEpoch;
  let dataUrl;
  try {
    dataUrl = await readDataUrl(file);
  } catch (err) {
    console.warn('Image read failed:', file.name, err);
    return;
  }
  // The course was replaced while the file was read: the image belongs to no open course.
  if (epoch !== state.courseEpoch) return;
  appendSlide({ name: file.name, file, dataUrl }, '');
  slidesLanded();
}

// Starts work on every file at once, in list order; each slide is appended when its data
// is ready, so reads and conversions interleave.
export function handleFiles(files) {
  for (const file of Array.from(files || [])) {
    const kind = fileKind(file.type);
    if (kind === 'pdf') handlePdf(file);
    else if (kind === 'image') handleImage(file);
  }
}
