// A quiz in the lightbox: its question and options, the answer given, and what each option
// was, in words as well as colour ("Your answer · Wrong", "Right answer"), so the result
// reads the same in forced colours and to a screen reader. A quiz answered before (in this
// session or one resumed from the record) opens with that answer and its result shown; the
// options stay open for another try.
import { escHtml } from '../../formats/escape.js';
import { say } from './course-data.js';
import { quizResults, quizResponses } from './state.js';
import { lbContent } from './elements.js';
import { quizAnswered } from './tracking.js';
import { drawResults } from './results.js';

const CHECK_BOX_STYLE = 'width:18px;height:18px;accent-color:#2ec4b6;margin-right:8px;vertical-align:middle';
const CHECK_BTN_STYLE = 'padding:12px 32px;background:#0f766e;color:#fff;border:none;border-radius:8px;'
  + 'font-size:15px;font-weight:600;cursor:pointer;font-family:inherit';

function quizMarkup(h) {
  const key = escHtml(h.key);
  const multiple = h.answerType === 'multiple';
  let html = '<div class="quiz-question">' + escHtml(h.question || h.label || 'Question') + '</div>';
  html += '<div class="quiz-options" data-quiz-type="' + (multiple ? 'multiple' : 'single') + '">';
  (h.options || []).forEach((o, i) => {
    const attrs = ' data-quiz-opt="' + i + '" data-quiz-correct="' + (o && o.correct ? '1' : '0') + '"'
      + ' data-quiz-id="' + key + '"';
    const text = '<span class="opt-text">' + escHtml(o && o.text) + '</span>';
    if (multiple) {
      html += '<label class="quiz-opt-btn quiz-check-label"' + attrs + '>'
        + '<input type="checkbox" style="' + CHECK_BOX_STYLE + '">' + text + '</label>';
    } else {
      html += '<button type="button" class="quiz-opt-btn"' + attrs + '>' + text + '</button>';
    }
  });
  html += '</div>';
  if (multiple) {
    html += '<div style="text-align:center;margin-top:12px"><button type="button" class="quiz-check-btn"'
      + ' data-quiz-id="' + key + '" style="' + CHECK_BTN_STYLE + '">Check Answer</button></div>';
  }
  html += '<div class="quiz-feedback" id="quizFeedback" style="display:none"></div>'
    + '<div style="text-align:center"><button type="button" class="quiz-continue" id="quizContinue"'
    + ' style="display:none">Continue</button></div>';
  return html;
}

const options = () => [...lbContent.querySelectorAll('.quiz-opt-btn')];
const isRight = (el) => el.getAttribute('data-quiz-correct') === '1';

// Marks every option by what it was in the answer `chosen` (option indices): the learner's
// answer, right or wrong, and the right answers not chosen. The words are part of each
// option's name.
function markAnswer(chosen) {
  for (const el of options()) {
    el.classList.remove('correct', 'incorrect', 'reveal-correct');
    const old = el.querySelector('.opt-mark');
    if (old) old.remove();
    const picked = chosen.includes(Number(el.getAttribute('data-quiz-opt')));
    const right = isRight(el);
    if (right) el.classList.add('reveal-correct');
    if (picked) el.classList.add(right ? 'correct' : 'incorrect');
    el.setAttribute('data-answer', picked ? (right ? 'chosen-right' : 'chosen-wrong') : right ? 'right' : 'none');
    // a single-choice option tells whether it was the one chosen (a ticked box says so itself)
    if (el.tagName === 'BUTTON') el.setAttribute('aria-pressed', picked ? 'true' : 'false');
    const words = picked ? say('optChosen') + ' \u00b7 ' + say(right ? 'optRight' : 'optWrong') : right ? say('optRightAnswer') : '';
    if (words) {
      const mark = document.createElement('span');
      mark.className = 'opt-mark';
      // a separator that screen readers pause on, then the words
      mark.textContent = ' \u2014 ' + words;
      el.appendChild(mark);
    }
  }
}

function showFeedback(correct) {
  const fb = document.getElementById('quizFeedback');
  const text = lbContent.getAttribute(correct ? 'data-feedback-correct' : 'data-feedback-incorrect');
  fb.style.display = 'block';
  fb.className = 'quiz-feedback ' + (correct ? 'correct' : 'incorrect');
  fb.textContent = text || (correct ? 'Correct!' : 'Incorrect.');
  document.getElementById('quizContinue').style.display = 'inline-block';
}

function answerSingle(opt) {
  const correct = isRight(opt);
  const chosen = [Number(opt.getAttribute('data-quiz-opt'))];
  for (const b of options()) b.disabled = true;
  markAnswer(chosen);
  showFeedback(correct);
  quizAnswered(opt.getAttribute('data-quiz-id'), correct, chosen);
  drawResults();
}

function answerMultiple(btn) {
  let correct = true;
  const chosen = [];
  for (const label of options()) {
    const box = label.querySelector('input[type="checkbox"]');
    const ticked = !!(box && box.checked);
    if (isRight(label) !== ticked) correct = false;
    if (ticked) chosen.push(Number(label.getAttribute('data-quiz-opt')));
    if (box) box.disabled = true;
  }
  markAnswer(chosen);
  btn.disabled = true;
  btn.style.opacity = '0.5';
  showFeedback(correct);
  quizAnswered(btn.getAttribute('data-quiz-id'), correct, chosen);
  drawResults();
}

// The answer kept for a quiz: the options chosen when known; a right answer without them
// was the right options (a right answer is exactly those).
function keptChoice(h) {
  const kept = quizResults[h.key];
  if (kept !== true && kept !== false) return null;
  const known = quizResponses[h.key];
  if (Array.isArray(known)) return { correct: kept, chosen: known };
  const rights = (h.options || []).map((o, i) => (o && o.correct ? i : -1)).filter((i) => i >= 0);
  return { correct: kept, chosen: kept ? rights : [] };
}

export function openQuiz(h) {
  lbContent.innerHTML = quizMarkup(h);
  lbContent.setAttribute('data-feedback-correct', h.feedbackCorrect || 'Correct!');
  lbContent.setAttribute('data-feedback-incorrect', h.feedbackIncorrect || 'Incorrect.');
  const kept = keptChoice(h);
  if (!kept) return;
  markAnswer(kept.chosen);
  showFeedback(kept.correct);
  lbContent.querySelector('.quiz-options').setAttribute('data-answered', kept.correct ? 'right' : 'wrong');
}

// A click in the lightbox: an option of a single-choice quiz, or Check Answer.
export function onQuizClick(target) {
  const opt = target.closest('.quiz-opt-btn:not(.quiz-check-label)');
  const list = document.querySelector('.quiz-options');
  const type = (list && list.getAttribute('data-quiz-type')) || 'single';
  if (opt && !opt.disabled && type === 'single') answerSingle(opt);
  const check = target.closest('.quiz-check-btn');
  if (check) answerMultiple(check);
}
