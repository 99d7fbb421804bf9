// The PDF progress area under the upload zone: one shared element that every running
// conversion writes into. Hiding timers are never cancelled.
import { $ } from '../dom.js';

export const DONE_HIDE_MS = 3000;
export const ERROR_HIDE_MS = 5000;

export function showProgress(text, percent) {
  const area = $('pdfProgress');
  if (area) area.style.display = 'block';
  setProgress(text, percent);
}

export function setProgress(text, percent) {
  const bar = $('pdfProgressBar');
  const line = $('pdfProgressText');
  if (line) line.textContent = text;
  if (bar && percent !== undefined) bar.style.width = percent + '%';
}

export function hideProgressAfter(ms) {
  setTimeout(() => {
    const area = $('pdfProgress');
    if (area) area.style.display = 'none';
  }, ms);
}
