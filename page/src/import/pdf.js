// PDF documents to slides: each page rendered at scale 2 (less for pages too large for a
// canvas) into a PNG slide, its text taken as the slide's transcript.
import { state } from '../state.js';
import { t } from '../i18n/i18n.js';
import { appendSlide } from '../model/model.js';
import {
  pdfBaseName, pdfSlideName, pageText, progressSentence, doneSentence, stoppedSentence, fillText,
} from '../model/pdf-text.js';
import { pageScale } from './image-info.js';
import {
  startConversion, endConversion, setProgress, hideProgressAfter, showNotice, DONE_HIDE_MS,
} from './progress.js';
import { slidesLanded } from './landed.js';

// One pdf.js worker serves every document: each getDocument without one would start a
// fresh worker thread and load the worker script again.
let sharedWorker = null;
export function pdfWorker() {
  if (!sharedWorker || sharedWorker.destroyed) sharedWorker = new window.pdfjsLib.PDFWorker();
  return sharedWorker;
}

// A page that could not be drawn, or a canvas the browser would not give.
class PageFailure extends Error {}

// Renders one page into a canvas of its own, takes its text, encodes the PNG and
// releases the canvas's pixels before returning. The author's Cancel stops the drawing.
async function convertPage(doc, pageNumber, job) {
  const page = await doc.getPage(pageNumber);
  try {
    const size = page.getViewport({ scale: 1 });
    const scale = pageScale(size.width, size.height);
    if (scale === null) throw new PageFailure(`page ${pageNumber} has no area`);
    const viewport = page.getViewport({ scale });
    const canvas = document.createElement('canvas');
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    try {
      const ctx = canvas.getContext('2d');
      if (!ctx) throw new PageFailure(`no canvas for page ${pageNumber}`);
      const drawing = page.render({ canvasContext: ctx, viewport });
      job.stop = () => drawing.cancel();
      await drawing.promise;
      job.stop = null;
      const content = await page.getTextContent();
      const text = pageText(content.items);
      const dataUrl = canvas.toDataURL('image/png');
      // a canvas the browser could not allocate encodes as "data:,"
      if (!dataUrl.startsWith('data:image/png;base64,')) throw new PageFailure(`page ${pageNumber} did not encode`);
      return { dataUrl, text };
    } finally {
      job.stop = null;
      canvas.width = 0;
      canvas.height = 0;
    }
  } finally {
    page.cleanup();
  }
}

const errorText = (key, values) => fillText(t(key), values);

// Converts one document; callers do not wait for it. The grid is drawn once, when the
// document is done, stopped or has failed; pages converted before that stay. The line
// counts this document's pages only.
export async function handlePdf(file) {
  const job = startConversion(t('loadingPdf'));
  const epoch = state.courseEpoch;
  const name = file && file.name;
  let task = null;
  let added = 0;
  let transcribed = 0;
  // the page being converted, once the document is open
  let pageNumber = 0;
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
    for (pageNumber = 1; pageNumber <= n && !job.cancelled; pageNumber++) {
      setProgress(progressSentence(pageNumber, n, t), (pageNumber / n) * 100);
      const { dataUrl, text } = await convertPage(doc, pageNumber, job);
      // The course was replaced (new project, discard, another project opened): stop
      // rather than add this document's pages to a course they do not belong to.
      if (epoch !== state.courseEpoch) {
        hideProgressAfter(0);
        return;
      }
      // cancelled while this page was being finished: it is not added
      if (job.cancelled) break;
      appendSlide({ name: pdfSlideName(base, pageNumber), file: null, dataUrl }, text);
      added += 1;
      if (text !== '') transcribed += 1;
    }
    const sentence = job.cancelled ? stoppedSentence : doneSentence;
    setProgress(sentence(added, transcribed, t));
    hideProgressAfter(DONE_HIDE_MS);
  } catch (err) {
    if (job.cancelled) {
      setProgress(stoppedSentence(added, transcribed, t));
      hideProgressAfter(DONE_HIDE_MS);
    } else {
      console.warn('PDF import failed:', name, err);
      if (epoch === state.courseEpoch) {
        showNotice(pageNumber > 0
          ? errorText('importPdfPageFailed', { file: name, page: pageNumber })
          : errorText('importPdfUnreadable', { file: name }));
      }
      // The line tells what this document added before the failure; an error alone
      // needs no progress area.
      if (added > 0) {
        setProgress(stoppedSentence(added, transcribed, t), 0);
        hideProgressAfter(DONE_HIDE_MS);
      } else {
        setProgress('', 0);
        hideProgressAfter(0);
      }
    }
  } finally {
    endConversion(job);
    if (task) task.destroy().catch(() => {});
    if (epoch === state.courseEpoch) slidesLanded();
  }
}
