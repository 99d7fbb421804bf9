// The name a slide is shown under to the author: "Page 3 of notes" for a page of an
// imported PDF, the file's own name for an imported image. A slide keeps, in `source`,
// where it came from: { document: 'notes.pdf', page: 3 } or { file: 'photo.jpg' }. Its
// `name` stays the file name the export writes (notes_page_003.png), so that records
// stay readable by earlier versions; a slide stored before `source` existed is named
// from that file name. Pure: the texts come through `say(key)`.
import { pdfBaseName, fillText } from './pdf-text.js';

const PDF_PAGE_NAME = /^(.+)_page_(\d{3,})\.png$/;
const isText = (v) => typeof v === 'string' && v.trim() !== '';

// The slide's source when it is one (stored records are not trusted), else null.
export function checkedSource(source) {
  if (!source || typeof source !== 'object') return null;
  if (isText(source.document) && Number.isInteger(source.page) && source.page > 0) {
    return { document: source.document, page: source.page };
  }
  if (isText(source.file)) return { file: source.file };
  return null;
}

// Where the slide came from, from its `source` or else read from its name.
export function slideSource(slide) {
  const known = checkedSource(slide && slide.source);
  if (known) return known;
  const name = String((slide && slide.name) ?? '');
  const pdfPage = PDF_PAGE_NAME.exec(name);
  if (pdfPage) return { document: pdfPage[1], page: Number(pdfPage[2]) };
  return { file: name };
}

export function displayName(slide, say) {
  const source = slideSource(slide);
  if (source.file !== undefined) return source.file;
  return fillText(say('pageOfDocument'), { page: source.page, document: pdfBaseName(source.document) });
}
