// The option rows of the hotspot dialog's quiz block. Adding, removing and a change of
// answer type first take what was typed into the edited hotspot, then draw the rows anew.
import { $ } from '../dom.js';
import { html, setMarkup } from '../view/html.js';
import { delegate } from '../view/actions.js';
import { t, onLanguageChange } from '../i18n/i18n.js';
import { fillText } from '../model/pdf-text.js';
import { editingHotspot, changeEditedHotspot } from './editing.js';

const emptyOption = () => ({ text: '', correct: false });

// Rows are drawn from the hotspot's options when it has at least two; otherwise two empty
// rows are shown.
function shownOptions(h) {
  return h && Array.isArray(h.options) && h.options.length >= 2 ? h.options : [emptyOption(), emptyOption()];
}

function rowMark(i) {
  const rows = $('quizOptionsList').querySelectorAll('.quiz-option-row');
  return rows[i] ? rows[i].querySelector('input[name="quizCorrect"]') : null;
}

// The options of hotspot h with the typed texts and the correct marks taken in.
export function _syncQuizOptionTexts(h) {
  if (!h || !Array.isArray(h.options)) return h && h.options;
  return h.options.map((opt, i) => {
    const input = $('quizOpt' + i);
    const mark = rowMark(i);
    return {
      ...opt,
      text: input ? input.value : opt.text,
      correct: mark ? mark.checked : opt.correct,
    };
  });
}

const optionPlaceholder = (i) => fillText(t('quizOption'), { n: i + 1 });

// A language switch re-texts the rows' placeholders (the typed texts stay).
onLanguageChange(() => {
  $('quizOptionsList')?.querySelectorAll('.quiz-option-row input[type="text"]')
    .forEach((input, i) => { input.placeholder = optionPlaceholder(i); });
});

// Options of a stored record with fewer than two become the two empty ones the rows show,
// so that what is typed into them has a place to go.
const typedOptions = (h) => _syncQuizOptionTexts({ options: shownOptions(h) });

function rowHtml(opt, i, options, inputType) {
  const text = opt && typeof opt.text === 'string' ? opt.text : '';
  return html`<div class="quiz-option-row"><input type="${inputType}" name="quizCorrect" value="${i}"${opt && opt.correct ? html` checked` : ''}><input type="text" id="quizOpt${i}" value="${text}" placeholder="${optionPlaceholder(i)}">${options.length > 2
    ? html`<button type="button" class="quiz-opt-remove" data-action="remove-option" data-idx="${i}">&times;</button>`
    : ''}</div>`;
}

// Draws the rows. With `keepTyped` (the answer-type select's change) the typed texts
// and marks are taken into the hotspot first.
export function updateQuizOptions(keepTyped = false) {
  if (keepTyped === true && editingHotspot()) changeEditedHotspot({ options: typedOptions(editingHotspot()) });
  const h = editingHotspot();
  const inputType = $('modalAnswerType').value === 'multiple' ? 'checkbox' : 'radio';
  const options = shownOptions(h);
  setMarkup($('quizOptionsList'), html`${options.map((opt, i) => rowHtml(opt, i, options, inputType))}<button type="button" class="btn btn-secondary btn-xs quiz-add-option" data-action="add-option" data-i18n="addOption">${t('addOption')}</button>`);
}

export function addQuizOption() {
  const h = editingHotspot();
  if (!h) return;
  changeEditedHotspot({ options: [...typedOptions(h), emptyOption()] });
  updateQuizOptions();
}

export function removeQuizOption(idx) {
  const h = editingHotspot();
  if (!h || !Array.isArray(h.options) || h.options.length <= 2) return;
  changeEditedHotspot({ options: typedOptions(h).filter((_, i) => i !== idx) });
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

export function installQuizOptions() {
  delegate($('quizOptionsList'), 'click', {
    'add-option': () => addQuizOption(),
    'remove-option': (el) => removeQuizOption(Number(el.dataset.idx)),
  });
}
