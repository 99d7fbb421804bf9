// The course's quizzes as the run times report them: their keys in course order, what each
// asks, the score and whether the course is assessed. tracking.js fills quizOrder and
// quizInfo at the start.
import { scorm } from './course-data.js';
import { percentOf } from './helpers.js';
import { player, hooks, quizResults } from './state.js';

// quiz keys in course order, and what each quiz asks
export const quizOrder = [];
export const quizInfo = {};

// cmi5's moveOn may ask for a verdict too (cmi5.js, bound as a hook by tracking.js)
export const assessed = () => (!!scorm.assessment || hooks.cmi5WantsVerdict()) && player.totalQuizCount > 0;

// Unanswered quizzes count as wrong.
export function quizPercent() {
  let right = 0;
  for (const k of Object.keys(quizResults)) if (quizResults[k] === true) right++;
  return percentOf(right, player.totalQuizCount);
}

// `scorm.firstAnswerOnly`: the record keeps each quiz's first answer (keptAnswer).
export const firstAnswerOnly = () => scorm.firstAnswerOnly === true;
