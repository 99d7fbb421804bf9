// The progress area under the upload zone (bar, Cancel button, one line) that every
// running PDF conversion writes into, and the import notices beneath it: errors and
// notes about single files, each kept on screen for its own time whatever else finishes.
// The line that tells what an import added stays until the next import or another
// course.
import { $ } from '../dom.js';
import { onLanguageChange } from '../i18n/i18n.js';
import { onCourseChange } from '../model/open-course.js';

export const NOTICE_MS = 5000;

// Conversions under way. Each is { cancelled, stop }: `stop` ends the step in progress
// (loading the document, drawing a page) when the author cancels.
const running = new Set();
// Raised by every new progress text, so that a hiding timer set for an older text
// leaves a newer one alone.
let shownText = 0;

function showCancel() {
  const btn = $('pdfCancelBtn');
  if (btn) btn.hidden = running.size === 0;
}

export function startConversion(text) {
  const job = { cancelled: false, stop: null };
  running.add(job);
  const area = $('pdfProgress');
  if (area) area.style.display = 'block';
  setProgress(text, 0);
  showCancel();
  return job;
}

export function endConversion(job) {
  running.delete(job);
  showCancel();
}

export const conversionsRunning = () => running.size > 0;

// A new import begins: the line of the one before goes (the notices keep their time).
export function clearImportMessages() {
  if (running.size > 0) return;
  const area = $('pdfProgress');
  if (area) area.style.display = 'none';
}

// Another course: nothing said of this one's imports stays.
onCourseChange((change) => {
  if (change.kind !== 'replaced' || running.size > 0) return;
  clearImportMessages();
  $('importNotices')?.replaceChildren();
});

// Raised by every Cancel: files of an import still waiting for their turn then stay out.
let cancels = 0;
export const cancelCount = () => cancels;

// Stops every running conversion: pages already added stay.
export function cancelConversions() {
  cancels += 1;
  for (const job of running) {
    job.cancelled = true;
    if (job.stop) job.stop();
  }
}

// A text here is a string, or a function that makes it in the interface language; the
// latter is made again when the language changes.
const texts = new WeakMap();

function putText(el, text) {
  if (typeof text === 'function') texts.set(el, text);
  else texts.delete(el);
  el.textContent = typeof text === 'function' ? text() : text;
}

onLanguageChange(() => {
  for (const el of [$('pdfProgressText'), ...($('importNotices')?.children || [])]) {
    const make = el && texts.get(el);
    if (make) el.textContent = make();
  }
});

export function setProgress(text, percent) {
  shownText += 1;
  const bar = $('pdfProgressBar');
  const line = $('pdfProgressText');
  if (line) putText(line, text);
  // the bar is as wide as its track and moved in from the left
  if (bar && percent !== undefined) bar.style.transform = `translateX(${percent - 100}%)`;
}

// Hides the area after `ms`, unless a conversion is still running then or a newer text
// has been shown meanwhile.
export function hideProgressAfter(ms) {
  const text = shownText;
  setTimeout(() => {
    if (text !== shownText || running.size > 0) return;
    const area = $('pdfProgress');
    if (area) area.style.display = 'none';
  }, ms);
}

// A line of its own under the progress area for NOTICE_MS; `kind` is "error" or "info".
export function showNotice(text, kind = 'error') {
  const list = $('importNotices');
  if (!list) return;
  const row = document.createElement('div');
  row.className = `import-notice import-notice-${kind}`;
  row.setAttribute('role', kind === 'error' ? 'alert' : 'status');
  putText(row, text);
  list.appendChild(row);
  setTimeout(() => row.remove(), NOTICE_MS);
}
