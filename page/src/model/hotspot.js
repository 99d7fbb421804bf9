// Hotspot records: defaults, positions in percent, the one-line summary shown in the
// hotspot list and what a hotspot needs before it can be saved. Pure.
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

// The detail line of a list row, as text. `t` looks up the
// interface texts (kinds, answer types, what is missing).
export function hotspotDetail(h, t) {
  const type = hotspotType(h);
  if (type === 'quiz') {
    const kind = h.answerType === 'multiple' ? t('manyCorrect') : t('oneCorrect');
    const q = str(h.question);
    return `${t('quiz')} (${kind}) ` + (q ? '- ' + cutText(q, 40) : t('noQuestion'));
  }
  if (type === 'text') {
    const text = str(h.textContent);
    return `${t('text')} ` + (text ? '- ' + cutText(text, 50) : t('noContent'));
  }
  const src = str(h.videoSrc);
  const kind = str(h.videoType || 'youtube').toUpperCase();
  return kind + ' ' + (src ? '- ' + cutText(src, 40) : t('noSource'));
}

// The label as shown on a marker and in the list, as text; `t`, when given, names an
// unlabelled one in the interface language.
export function hotspotTitle(h, t) {
  const label = str(h && h.label);
  return label || (t ? t('untitled') : 'Untitled');
}

const blank = (v) => str(v).trim() === '';

// Why a hotspot as filled in the dialog cannot be saved yet: the translation key of the
// reason and the field it is about, or null when it can be saved. A learner would
// otherwise get an empty lightbox, or a quiz where every answer is wrong.
export function hotspotProblem(h) {
  if (blank(h.label)) return { key: 'hotspotNeedsLabel', field: 'label' };
  const type = hotspotType(h);
  if (type === 'text' && blank(h.textContent)) return { key: 'hotspotNeedsText', field: 'textContent' };
  if (type !== 'quiz') return null;
  if (blank(h.question)) return { key: 'quizNeedsQuestion', field: 'question' };
  const options = Array.isArray(h.options) ? h.options : [];
  const empty = options.findIndex((o) => blank(o && o.text));
  if (empty >= 0) return { key: 'quizEmptyOption', field: 'option', index: empty };
  if (!options.some((o) => o && o.correct === true)) return { key: 'quizNeedsCorrect', field: 'correct' };
  return null;
}
