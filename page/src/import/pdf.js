// PDF documents to slides: each page rendered at scale 2 (less for pages too large for a
// canvas) into a PNG slide, its text taken as the slide's transcript.
import { courseEpoch } from '../model/open-course.js';
import { t } from '../i18n/i18n.js';
import { appendSlide } from './append.js';
import {
  pdfBaseName, pdfSlideName, pageText, progressSentence, doneSentence, stoppedSentence, fillText,
} from '../model/pdf-text.js';
import { pageScale } from './image-info.js';
import { startPngEncoding, encodingSlots } from './png-encoder.js';
import {
  startConversion, endConversion, setProgress, hideProgressAfter, showNotice, DONE_HIDE_MS,
} from './progress.js';

// One pdf.js worker serves every document: each getDocument without one would start a
// fresh worker thread and load the worker script again.
let sharedWorker = null;
export function pdfWorker() {
  if (!sharedWorker || sharedWorker.destroyed) sharedWorker = new window.pdfjsLib.PDFWorker();
  return sharedWorker;
}

// A page that could not be drawn, or a canvas the browser would not give.
class PageFailure extends Error {}

// Draws one page into a canvas of its own, takes its text and hands the pixels to the
// PNG encoder, which makes the slide's small image too; the canvas is released before
// this returns, while the encoding may still run (the next page is drawn meanwhile).
// The author's Cancel stops the drawing. Pages are drawn for print: the drawing then
// goes on without waiting for animation frames, which a hidden or covered window does
// not get.
async function drawPage(doc, pageNumber, job) {
  const page = await doc.getPage(pageNumber);
  // the pdf.js worker reads the page's text while the page is drawn
  const text = page.getTextContent();
  text.catch(() => {});
  try {
    const size = page.getViewport({ scale: 1 });
    const scale = pageScale(size.width, size.height);
    if (scale === null) throw new PageFailure(`page ${pageNumber} has no area`);
    const viewport = page.getViewport({ scale });
    const canvas = document.createElement('canvas');
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    try {
      // Opaque: pages are drawn on white. Read back once drawn: WebKit then keeps the
      // canvas in memory and draws into it at once, where it would otherwise record the
      // drawing and play it back when the pixels are read, at several times the cost.
      const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
      if (!ctx) throw new PageFailure(`no canvas for page ${pageNumber}`);
      const drawing = page.render({ canvasContext: ctx, viewport, intent: 'print' });
      job.stop = () => drawing.cancel();
      await drawing.promise;
      job.stop = null;
      const content = await text;
      const { encoded } = await startPngEncoding(canvas);
      // settled here as well, so that a page dropped on Cancel leaves no stray rejection
      encoded.catch(() => {});
      return { encoded, text: pageText(content.items) };
    } finally {
      job.stop = null;
      canvas.width = 0;
      canvas.height = 0;
    }
  } finally {
    page.cleanup();
  }
}

// Texts of the progress line and notices are made in whatever language is shown then.
const errorText = (key, values) => () => fillText(t(key), values);

// Converts one document; callers do not wait for it. The grid is drawn once, when the
// document is done, stopped or has failed; pages converted before that stay. The line
// counts this document's pages only.
export async function handlePdf(file) {
  const job = startConversion(() => t('loadingPdf'));
  const epoch = courseEpoch();
  const name = file && file.name;
  let task = null;
  let added = 0;
  let transcribed = 0;
  // the page that an error is about, once the document is open
  let failingPage = 0;
  try {
    const data = new Uint8Array(await file.arrayBuffer());
    // No eval: pdf.js 3.11 would otherwise compile font programs of the document into
    // page script (CVE-2024-4367).
    task = window.pdfjsLib.getDocument({ data, worker: pdfWorker(), isEvalSupported: false });
    job.stop = () => task.destroy();
    const doc = await task.promise;
    job.stop = null;
    const n = doc.numPages;
    if (!job.cancelled && !(n > 0)) {
      showNotice(errorText('importPdfNoPages', { file: name }));
      setProgress('', 0);
      hideProgressAfter(0);
      return;
    }
    const base = pdfBaseName(name);
    // Pages drawn whose PNGs may still be encoding while the next ones are drawn,
    // oldest first; they land in page order.
    const slots = await encodingSlots();
    const drawn = [];
    const land = async () => {
      const { number, text, encoded } = drawn.shift();
      failingPage = number;
      const { dataUrl, thumbUrl } = await encoded;
      // The course was replaced (new project, discard, another project opened): stop
      // rather than add this document's pages to a course they do not belong to.
      if (epoch !== courseEpoch()) return false;
      // cancelled while this page was being finished: it is not added
      if (job.cancelled) return false;
      appendSlide({ name: pdfSlideName(base, number), file: null, dataUrl, thumbUrl }, text);
      added += 1;
      if (text !== '') transcribed += 1;
      return true;
    };
    let going = true;
    for (let i = 1; i <= n && going && !job.cancelled; i++) {
      setProgress(() => progressSentence(i, n, t), (i / n) * 100);
      failingPage = i;
      try {
        drawn.push({ number: i, ...await drawPage(doc, i, job) });
      } catch (err) {
        // the pages before, already drawn, still count
        while (drawn.length && !job.cancelled) await land();
        failingPage = i;
        throw err;
      }
      while (going && drawn.length > slots) going = await land();
    }
    while (going && drawn.length && !job.cancelled) going = await land();
    if (epoch !== courseEpoch()) {
      hideProgressAfter(0);
      return;
    }
    const sentence = job.cancelled ? stoppedSentence : doneSentence;
    setProgress(() => sentence(added, transcribed, t));
    hideProgressAfter(DONE_HIDE_MS);
  } catch (err) {
    if (job.cancelled) {
      setProgress(() => stoppedSentence(added, transcribed, t));
      hideProgressAfter(DONE_HIDE_MS);
    } else {
      console.warn('PDF import failed:', name, err);
      if (epoch === courseEpoch()) {
        showNotice(failingPage > 0
          ? errorText('importPdfPageFailed', { file: name, page: failingPage })
          : errorText('importPdfUnreadable', { file: name }));
      }
      // The line tells what this document added before the failure; an error alone
      // needs no progress area.
      if (added > 0) {
        setProgress(() => stoppedSentence(added, transcribed, t), 0);
        hideProgressAfter(DONE_HIDE_MS);
      } else {
        setProgress('', 0);
        hideProgressAfter(0);
      }
    }
  } finally {
    endConversion(job);
    if (task) task.destroy().catch(() => {});
  }
}
