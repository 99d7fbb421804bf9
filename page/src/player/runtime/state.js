// The player's shared state: what more than one of its modules reads and changes.
import { mergeRecords } from './learner.js';

export const player = {
  // the page shown, from 0
  cur: 0,
  // the course's quizzes, counted at the start
  totalQuizCount: 0,
  // what the LRS holds, as far as this page knows (xapi.js, cmi5.js)
  lrsHeld: mergeRecords(null, null),
  // the State API document, or null while the record is not kept there
  recordDoc: null,
};

// pages seen (index: true), the answer kept for each quiz key (true right, false wrong)
// and the options chosen in that answer (a list of option indices)
export const visitedPages = {};
export const quizResults = {};
export const quizResponses = {};

// What a module calls of one that imports it: the modules above bind these as they load,
// before anything calls them. go, goTo and closeLb (player.js); leaving, which ends every
// tracking session (the SCORM adapter's Exit course button), and verdictWanted, whether a
// run time asks for a verdict (quizzes.js) (tracking.js).
export const hooks = {
  go: null,
  goTo: null,
  closeLb: null,
  leaving: null,
  verdictWanted: null,
};
