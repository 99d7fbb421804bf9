// Files chosen or dropped by the author become slides: JPEG and PNG images, PDF
// documents page by page, in the order the files came in. A file of another type adds
// nothing and is named in a notice with the reason.
import { courseEpoch } from '../model/open-course.js';
import { t } from '../i18n/i18n.js';
import { appendSlide } from './append.js';
import { fillText } from '../model/pdf-text.js';
import { handlePdf } from './pdf.js';
import { prepareImage, ImportRefusal } from './image.js';
import { showNotice, clearImportMessages, cancelCount } from './progress.js';

// 'pdf', 'image' or null, by the file's type or, where the system named none, its name.
export function fileKind(type, name = '') {
  const media = String(type || '');
  if (media === 'application/pdf') return 'pdf';
  if (media.includes('image/jpeg') || media.includes('image/png')) return 'image';
  if (media && media !== 'application/octet-stream') return null;
  if (/\.pdf$/i.test(name)) return 'pdf';
  if (/\.(jpe?g|png)$/i.test(name)) return 'image';
  return null;
}

// What a skipped file is, for its notice: its type, else its name's ending, else nothing.
function kindName(file) {
  const ending = /\.([^./\\]{1,10})$/.exec(file.name || '')?.[1];
  if (ending) return ending.toUpperCase();
  return file.type && file.type !== 'application/octet-stream' ? String(file.type) : '';
}

class ImportCancelled extends Error {}

// An image slide carries the file's own bytes, or a scaled-down copy of a very large
// image; a file that does not decode as a JPEG or PNG image adds nothing and says so.
// `turn` resolves when the slides of the files before it are in.
export async function handleImage(file, turn = Promise.resolve()) {
  const epoch = courseEpoch();
  let image;
  try {
    image = await prepareImage(file);
  } catch (err) {
    console.warn('Image import failed:', file.name, err);
    if (!await turn.then(() => true, () => false) || epoch !== courseEpoch()) return;
    const refusal = err instanceof ImportRefusal ? err : new ImportRefusal('importImageUnreadable');
    showNotice(() => fillText(t(refusal.key), { ...refusal.values, file: file.name }));
    return;
  }
  try {
    await turn;
  } catch {
    // the import was cancelled before this file's turn
    return;
  }
  // The course was replaced while the file was read: the image belongs to no open course.
  if (epoch !== courseEpoch()) return;
  appendSlide({ name: file.name, file, image: image.image, source: { file: file.name } }, '');
  if (image.scaled) showNotice(() => fillText(t('importImageScaled'), { ...image.scaled, file: file.name }), 'info');
}

// The files become slides in their order: images are read at once, side by side, and
// each waits for the files before it to be in; a PDF starts its pages when its turn
// comes. Resolves once every file is in (or refused).
export function handleFiles(files) {
  const list = Array.from(files || []);
  if (list.length) clearImportMessages();
  // Cancel stops the conversion under way and the files still waiting
  const cancels = cancelCount();
  const going = () => cancelCount() === cancels;
  let turn = Promise.resolve();
  for (const file of list) {
    const kind = fileKind(file.type, file.name);
    const after = turn;
    if (kind === 'pdf') {
      turn = after.then(() => going() && handlePdf(file));
    } else if (kind === 'image') {
      turn = handleImage(file, after.then(() => { if (!going()) throw new ImportCancelled(); }));
    } else {
      turn = after.then(() => {
        if (!going()) return;
        const kindText = kindName(file);
        showNotice(() => fillText(t(kindText ? 'importSkippedType' : 'importSkipped'), { file: file.name, kind: kindText }));
      });
    }
    // a file that fails leaves the ones after it their turn
    turn = turn.catch((err) => console.warn('Import failed:', file.name, err));
  }
  return turn;
}
