// The course's quizzes as the adapters report them: their keys in course order, what each
// asks, the answers kept, the score, and the course's rules that concern them (whether the
// course is assessed, whether only a quiz's first answer counts, whether the learner's
// record resumes). tracking.js fills quizOrder and quizInfo at the start.
import { rules } from './course-data.js';
import { percentOf } from './helpers.js';
import { player, hooks, quizResults, quizResponses } from './state.js';

// quiz keys in course order, and what each quiz asks
export const quizOrder = [];
export const quizInfo = {};

// the author's assessment, or a run time that asks for a verdict (cmi5's moveOn; the hook
// is bound by tracking.js)
export const assessed = () => (!!rules.assessment || hooks.verdictWanted()) && player.totalQuizCount > 0;

// Unanswered quizzes count as wrong.
export function quizPercent() {
  let right = 0;
  for (const k of Object.keys(quizResults)) if (quizResults[k] === true) right++;
  return percentOf(right, player.totalQuizCount);
}

// The answers kept, in course order (undefined: not answered).
export function currentAnswers() {
  return quizOrder.map((k) => (Object.prototype.hasOwnProperty.call(quizResults, k) ? quizResults[k] : undefined));
}

// The options chosen in each kept answer, in course order (undefined: not known).
export function currentResponses() {
  return quizOrder.map((k) => (Array.isArray(quizResponses[k]) ? quizResponses[k] : undefined));
}

// A record read back at the start (the LMS's suspend data, the LRS's document, this
// browser's storage): its answers, and the options chosen in them, become this session's.
export function restoreAnswers(record) {
  (record.answers || []).forEach((a, i) => { if (a !== undefined) quizResults[quizOrder[i]] = a; });
  (record.responses || []).forEach((r, i) => { if (Array.isArray(r)) quizResponses[quizOrder[i]] = r; });
}

// `rules.firstAnswerOnly`: the record keeps each quiz's first answer (keptAnswer).
export const firstAnswerOnly = () => rules.firstAnswerOnly === true;

// The learner's page, pages seen and answers come back at the next launch unless the author
// switched that off.
export const resumeOn = () => rules.resume !== false;
