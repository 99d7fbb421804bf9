// The option rows of the hotspot dialog's quiz block. Adding, removing and a change of
// answer type first take what was typed into the edited hotspot, then draw the rows anew.
import { $ } from '../dom.js';
import { escHtml } from '../export/escape.js';
import { t, onLanguageChange } from '../i18n/i18n.js';
import { fillText } from '../model/pdf-text.js';
import { editingHotspot } from './editing.js';

const emptyOption = () => ({ text: '', correct: false });

// Rows are drawn from the hotspot's options when it has at least two; otherwise two empty
// rows are shown.
function shownOptions(h) {
  return h && Array.isArray(h.options) && h.options.length >= 2 ? h.options : [emptyOption(), emptyOption()];
}

// Options of a stored record with fewer than two are made the two empty ones the rows
// show, so that what is typed into them has a place to go.
function ensureOptions(h) {
  if (!Array.isArray(h.options) || h.options.length < 2) h.options = [emptyOption(), emptyOption()];
}

function rowMark(i) {
  const rows = $('quizOptionsList').querySelectorAll('.quiz-option-row');
  return rows[i] ? rows[i].querySelector('input[name="quizCorrect"]') : null;
}

// Takes the typed option texts and the correct marks into hotspot h.
export function _syncQuizOptionTexts(h) {
  if (!h || !Array.isArray(h.options)) return;
  h.options.forEach((opt, i) => {
    const input = $('quizOpt' + i);
    if (input) opt.text = input.value;
    const mark = rowMark(i);
    if (mark) opt.correct = mark.checked;
  });
}

const optionPlaceholder = (i) => fillText(t('quizOption'), { n: i + 1 });

// A language switch re-texts the rows' placeholders (the typed texts stay).
onLanguageChange(() => {
  $('quizOptionsList')?.querySelectorAll('.quiz-option-row input[type="text"]')
    .forEach((input, i) => { input.placeholder = optionPlaceholder(i); });
});

function rowHtml(opt, i, options, inputType) {
  const text = opt && typeof opt.text === 'string' ? opt.text : '';
  return `<div class="quiz-option-row">`
    + `<input type="${inputType}" name="quizCorrect" value="${i}"${opt && opt.correct ? ' checked' : ''}>`
    + `<input type="text" id="quizOpt${i}" value="${escHtml(text)}" placeholder="${escHtml(optionPlaceholder(i))}">`
    + (options.length > 2
      ? `<button type="button" class="quiz-opt-remove" onclick="removeQuizOption(${i})">&times;</button>`
      : '')
    + `</div>`;
}

// Draws the rows. With `keepTyped` (the answer-type select's change) the typed texts
// and marks are taken into the hotspot first.
export function updateQuizOptions(keepTyped = false) {
  const h = editingHotspot();
  if (keepTyped === true && h) {
    ensureOptions(h);
    _syncQuizOptionTexts(h);
  }
  const inputType = $('modalAnswerType').value === 'multiple' ? 'checkbox' : 'radio';
  const options = shownOptions(h);
  $('quizOptionsList').innerHTML = options.map((opt, i) => rowHtml(opt, i, options, inputType)).join('')
    + `<button type="button" class="btn btn-secondary btn-xs quiz-add-option" onclick="addQuizOption()" data-i18n="addOption">${escHtml(t('addOption'))}</button>`;
}

export function addQuizOption() {
  const h = editingHotspot();
  if (!h) return;
  ensureOptions(h);
  _syncQuizOptionTexts(h);
  h.options.push(emptyOption());
  updateQuizOptions();
}

export function removeQuizOption(idx) {
  const h = editingHotspot();
  if (!h || !Array.isArray(h.options) || h.options.length <= 2) return;
  _syncQuizOptionTexts(h);
  h.options.splice(idx, 1);
  updateQuizOptions();
}

// The options as the rows stand: one per row that has a text input.
export function optionsFromRows() {
  return Array.from($('quizOptionsList').querySelectorAll('.quiz-option-row'))
    .map((row) => {
      const input = row.querySelector('input[type="text"]');
      if (!input) return null;
      const mark = row.querySelector('input[name="quizCorrect"]');
      return { text: input.value, correct: mark ? mark.checked : false };
    })
    .filter(Boolean);
}
