// Course player tracking: the course's completion rules (completion mode, assessment and
// pass mark) and the hand-over to the run time the package was made for — SCORM 1.2 or
// 2004 (scorm.js), cmi5 (cmi5.js) — and to an LRS of the author's own (xapi.js). The
// quizzes' bookkeeping is quizzes.js. The runtime (player.js) calls trackingStart() once,
// pageShown() after every drawing of a page, quizOpened() and quizAnswered().
import { scorm, xapi, pages } from './course-data.js';
import { quizKey, keptAnswer, quizRef } from './learner.js';
import { player, hooks, visitedPages, quizResults } from './state.js';
import { quizOrder, quizInfo, quizPercent, assessed, firstAnswerOnly } from './quizzes.js';
import {
  scormInit, scormFinish, scormPageShown, scormAnswered, scormQuizOpened, scormCommitIfNeeded,
  writeResumeData, lmsCompleted, lmsOutcome, lmsPassScaled,
} from './scorm.js';
import { xapiStart, xapiSend, xapiOutcomeReached, xapiAnswered, xapiLeaving, lrs } from './xapi.js';
import {
  cmi5Begin, cmi5Finish, cmi5Outcome, cmi5Completed, cmi5Progressed, cmi5Answered, cmi5PassScaled,
  cmi5WantsVerdict, cmi5,
} from './cmi5.js';

// Gives every quiz its key (from its slide and its place there), the name it is reported
// under (quizRef) and counts them.
function registerQuizzes() {
  const refs = new Set();
  for (const page of pages) {
    for (const s of page.slides) {
      (s.hotspots || []).forEach((h, j) => {
        if (!h || h.type !== 'quiz') return;
        const key = quizKey(s.index, j);
        h.key = key;
        if (!quizInfo[key]) h.ref = quizRef(h.id, key, refs);
        if (!quizInfo[key]) quizOrder.push(key);
        quizInfo[key] = h;
        player.totalQuizCount++;
      });
    }
  }
}

// The verdict: against the LMS's pass mark when it gives one (a scaled score), else
// against the author's percentage.
function quizVerdict() {
  const pct = quizPercent();
  const lmsMark = cmi5PassScaled() !== null ? cmi5PassScaled() : lmsPassScaled;
  const passed = lmsMark !== null ? pct / 100 >= lmsMark : pct >= (scorm.passPercent || 80);
  return passed ? 'passed' : 'failed';
}

// what scorm.js and quizzes.js call of the run times above them
Object.assign(hooks, { xapiLeaving, cmi5WantsVerdict });

function navigationComplete() {
  const mode = scorm.completion || 'lastpage';
  if (mode === 'open') return true;
  if (mode === 'lastpage') return player.cur === pages.length - 1;
  if (mode === 'allpages') return Object.keys(visitedPages).length >= pages.length;
  // a share of the pages seen: completionPercent of 100
  if (mode === 'percent') return Object.keys(visitedPages).length * 100 >= pages.length * (scorm.completionPercent || 80);
  return false;
}

// ---- what the runtime calls ------------------------------------------------------------
function checkCompletion() {
  if (!scorm.enabled && !xapi.enabled) return;
  if (!navigationComplete()) return;
  if (assessed()) {
    if (Object.keys(quizResults).length < player.totalQuizCount) return;
    const outcome = quizVerdict();
    if (scorm.enabled) lmsOutcome(outcome);
    xapiOutcomeReached(outcome);
    cmi5Outcome(outcome);
    if (outcome !== 'passed') return;
  } else if (scorm.enabled) {
    lmsCompleted();
  }
  xapiSend('completed');
  cmi5Completed();
}

// After every drawing of a page (visitedPages already holds it).
export function pageShown() {
  xapiSend('progressed');
  cmi5Progressed();
  checkCompletion();
  scormPageShown();
}

export function quizOpened() {
  scormQuizOpened();
}

// `response`: the chosen option indices; `scorm.firstAnswerOnly` keeps each quiz's first
// answer (keptAnswer).
export function quizAnswered(key, correct, response) {
  if (!quizInfo[key]) return;
  // the learner has seen this try's feedback; what the record keeps is keptAnswer's rule
  const answeredBefore = Object.prototype.hasOwnProperty.call(quizResults, key);
  quizResults[key] = keptAnswer(quizResults[key], correct, firstAnswerOnly());
  // a later try of a quiz whose first answer counts is not reported either
  if (answeredBefore && firstAnswerOnly()) return;
  scormAnswered(key, correct, response);
  xapiAnswered(key, correct, response);
  cmi5Answered(key, correct, response);
  checkCompletion();
  writeResumeData();
  scormCommitIfNeeded();
}

function onLeave() {
  xapiLeaving();
  scormFinish();
  cmi5Finish();
}

// The page's policy lets the player reach any http(s) address where a launch may name
// the LRS, as that address is known only now. Once the launch is read, a second policy
// holds requests to the addresses chosen (a further policy can only narrow, never widen).
function narrowConnections() {
  if (!xapi.enabled) return;
  const origins = new Set();
  for (const url of [lrs && lrs.url, cmi5 && cmi5.endpoint, cmi5 && cmi5.fetchUrl]) {
    if (!url) continue;
    let origin;
    try {
      origin = new URL(url, location.href).origin;
    } catch (e) {
      return;
    }
    // an address a policy cannot name (a relative one in a page opened from its folder)
    if (origin === 'null') return;
    origins.add(origin);
  }
  const meta = document.createElement('meta');
  meta.httpEquiv = 'Content-Security-Policy';
  meta.content = 'connect-src ' + (origins.size ? [...origins].join(' ') : "'none'");
  document.head.appendChild(meta);
}

// Returns the page index to open at.
export function trackingStart() {
  registerQuizzes();
  const at = scormInit();
  xapiStart(checkCompletion);
  cmi5Begin(checkCompletion);
  narrowConnections();
  for (const ev of ['pagehide', 'unload', 'beforeunload']) window.addEventListener(ev, onLeave);
  return at >= 0 ? at : 0;
}
