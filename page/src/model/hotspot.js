// Hotspot records: defaults, positions in percent and the one-line summary shown in the
// hotspot list. Pure.
import { escHtml } from '../export/escape.js';

export function newHotspot(x, y) {
  return {
    x,
    y,
    label: '',
    type: 'video',
    videoType: 'youtube',
    videoSrc: '',
    videoTitle: '',
    textContent: '',
    question: '',
    answerType: 'single',
    options: [
      { text: '', correct: false },
      { text: '', correct: false },
    ],
    feedbackCorrect: '',
    feedbackIncorrect: '',
  };
}

// Percent rounded to two decimal places, as a number.
export function roundPct(value) {
  return Math.round(value * 100) / 100;
}

// The position of a point inside a box, in percent of the box's width and height
// from its top left corner.
export function pointToPct(pointX, pointY, box) {
  return {
    x: roundPct(((pointX - box.left) / box.width) * 100),
    y: roundPct(((pointY - box.top) / box.height) * 100),
  };
}

// A stored hotspot may lack fields: every reader counts a missing type as "video".
export function hotspotType(h) {
  return (h && h.type) || 'video';
}

const str = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

// The first n characters of a text, with "..." when it was longer.
export function cutText(text, n) {
  const chars = Array.from(str(text));
  return chars.length > n ? chars.slice(0, n).join('') + '...' : chars.join('');
}

// The detail line of a list row, already escaped for markup. `t` looks up the
// interface texts (kinds, answer types, what is missing).
export function hotspotDetail(h, t) {
  const type = hotspotType(h);
  if (type === 'quiz') {
    const kind = h.answerType === 'multiple' ? t('manyCorrect') : t('oneCorrect');
    const q = str(h.question);
    return escHtml(`${t('quiz')} (${kind}) ` + (q ? '- ' + cutText(q, 40) : t('noQuestion')));
  }
  if (type === 'text') {
    const text = str(h.textContent);
    return escHtml(`${t('text')} ` + (text ? '- ' + cutText(text, 50) : t('noContent')));
  }
  const src = str(h.videoSrc);
  const kind = str(h.videoType || 'youtube').toUpperCase();
  return escHtml(kind + ' ' + (src ? '- ' + cutText(src, 40) : t('noSource')));
}

// The label as shown on a marker and in the list, escaped; `t` names an unlabelled one.
export function hotspotTitle(h, t) {
  const label = str(h && h.label);
  return escHtml(label || t('untitled'));
}
