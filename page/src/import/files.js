// Files chosen or dropped by the author become slides: JPEG and PNG images, PDF
// documents page by page. Other types are passed over without a word.
import { courseEpoch } from '../model/open-course.js';
import { t } from '../i18n/i18n.js';
import { appendSlide } from './append.js';
import { fillText } from '../model/pdf-text.js';
import { handlePdf } from './pdf.js';
import { prepareImage, ImportRefusal } from './image.js';
import { showNotice } from './progress.js';

export function fileKind(type) {
  const media = String(type || '');
  if (media === 'application/pdf') return 'pdf';
  if (media.includes('image/jpeg') || media.includes('image/png')) return 'image';
  return null;
}

// An image slide carries the file's own bytes, or a scaled-down copy of a very large
// image; a file that does not decode as a JPEG or PNG image adds nothing and says so.
export async function handleImage(file) {
  const epoch = courseEpoch();
  let image;
  try {
    image = await prepareImage(file);
  } catch (err) {
    console.warn('Image import failed:', file.name, err);
    if (epoch !== courseEpoch()) return;
    const refusal = err instanceof ImportRefusal ? err : new ImportRefusal('importImageUnreadable');
    showNotice(() => fillText(t(refusal.key), { ...refusal.values, file: file.name }));
    return;
  }
  // The course was replaced while the file was read: the image belongs to no open course.
  if (epoch !== courseEpoch()) return;
  appendSlide({ name: file.name, file, image: image.image }, '');
  if (image.scaled) showNotice(() => fillText(t('importImageScaled'), { ...image.scaled, file: file.name }), 'info');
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
