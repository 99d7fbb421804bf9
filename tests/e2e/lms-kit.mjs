// An LMS for the Course player: scorm-again's SCORM 1.2 or SCORM 2004 API, or the strict
// run time of strict-lms.js (also as an LMS that answers "" for entry and status), in a harness
// page, the player in a same-origin frame inside a container, every call recorded with
// the error code after it (xAPI sends from the frame interleaved). Launches can be
// chained like a real LMS does: the next one starts from the record the previous one left.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { servePackage, coursePlayer, TRACE_API_CALLS } from './package-kit.mjs';
import { ROOT } from './browser.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

export const LMS_HTML = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>LMS</title><script src="scorm12.min.js"></script>
<script>
window.API = new Scorm12API({ logLevel: 5 });
const start = location.hash.length > 1 ? JSON.parse(decodeURIComponent(location.hash.slice(1))) : null;
if (start) API.loadFromFlattenedJSON(start);
${TRACE_API_CALLS}
</script></head>
<body><div id="holder"><iframe id="course" style="width:1000px;height:700px;border:0"></iframe></div>
<script>
const q = new URLSearchParams(location.search);
if (q.get('src')) document.getElementById('course').src = q.get('src');
</script></body></html>`;

// The two SCORM run times as the LMS side sees them: the API object and its functions,
// and the learner's status in SCORM 1.2 terms (SCORM 2004 keeps completion and success
// apart: a verdict stands for the status, else the completion does).
export const RUNTIMES = {
  '1.2': {
    script: 'scorm12.min.js', api: 'API', make: 'new Scorm12API({ logLevel: 5 })',
    fns: ['LMSInitialize', 'LMSFinish', 'LMSGetValue', 'LMSSetValue', 'LMSCommit'], lastError: 'LMSGetLastError',
    initialize: 'LMSInitialize', finish: 'LMSFinish', commit: 'LMSCommit', set: 'LMSSetValue', get: 'LMSGetValue',
    packageFor: 'scorm12', statusElements: ['cmi.core.lesson_status'],
    status: (cmi) => cmi['cmi.core.lesson_status'],
    start: (status) => (status ? { 'cmi.core.lesson_status': status } : {}),
    exit: 'cmi.core.exit', normalExit: '', entry: 'cmi.core.entry', score: 'cmi.core.score.raw',
    location: 'cmi.core.lesson_location', suspend: 'cmi.suspend_data',
  },
  '2004': {
    script: 'scorm2004.min.js', api: 'API_1484_11', make: 'new Scorm2004API({ logLevel: 5 })',
    fns: ['Initialize', 'Terminate', 'GetValue', 'SetValue', 'Commit'], lastError: 'GetLastError',
    initialize: 'Initialize', finish: 'Terminate', commit: 'Commit', set: 'SetValue', get: 'GetValue',
    packageFor: 'scorm2004', statusElements: ['cmi.completion_status', 'cmi.success_status'],
    status: (cmi) => (['passed', 'failed'].includes(cmi['cmi.success_status']) ? cmi['cmi.success_status'] : cmi['cmi.completion_status']),
    start: (status) => ({
      completed: { 'cmi.completion_status': 'completed' },
      passed: { 'cmi.completion_status': 'completed', 'cmi.success_status': 'passed' },
      failed: { 'cmi.completion_status': 'completed', 'cmi.success_status': 'failed' },
      incomplete: { 'cmi.completion_status': 'incomplete' },
    })[status] || {},
    exit: 'cmi.exit', normalExit: 'normal', entry: 'cmi.entry', score: 'cmi.score.raw',
    location: 'cmi.location', suspend: 'cmi.suspend_data',
  },
};

// The LMSs a launch can run in: the page of each in a served package, and how it makes its API.
export const LMS_KINDS = {
  'scorm-again': { page: 'lms.html' },
  strict: { page: 'lms-strict.html', script: 'strict-lms.js', make: (rt) => `new Strict${rt.script === 'scorm12.min.js' ? 'Scorm12' : 'Scorm2004'}API()` },
  'strict, "" for entry and status': {
    page: 'lms-blank.html', script: 'strict-lms.js', make: (rt) => `new Strict${rt.script === 'scorm12.min.js' ? 'Scorm12' : 'Scorm2004'}API({ blank: true })`,
  },
};

// The harness page of one run time in one LMS.
export function lmsHtml(runtime = '1.2', kind = 'scorm-again') {
  const lms = LMS_KINDS[kind];
  const rt = lms.make ? { ...RUNTIMES[runtime], script: lms.script, make: lms.make(RUNTIMES[runtime]) } : RUNTIMES[runtime];
  const trace = runtime === '1.2' ? TRACE_API_CALLS : `window.trace = [];
const getErr = API_1484_11.${rt.lastError}.bind(API_1484_11);
for (const m of ${JSON.stringify(rt.fns)}) {
  const orig = API_1484_11[m].bind(API_1484_11);
  API_1484_11[m] = (...a) => { const ret = orig(...a); trace.push({ m, a, ret, err: getErr() }); return ret; };
}`;
  return LMS_HTML.replace('<script src="scorm12.min.js"></script>', `<script src="${rt.script}"></script>`)
    .replace('window.API = new Scorm12API({ logLevel: 5 });', `window.${rt.api} = ${rt.make};`)
    .replace('API.loadFromFlattenedJSON(start)', `${rt.api}.loadFromFlattenedJSON(start)`)
    .replace(TRACE_API_CALLS, trace);
}

// The package files a launch of `runtime` needs besides the player (one page per LMS).
export const lmsFiles = (runtime = '1.2') => ({
  ...Object.fromEntries(Object.entries(LMS_KINDS).map(([kind, { page }]) => [page, lmsHtml(runtime, kind)])),
  'strict-lms.js': readFileSync(join(ROOT, 'tests', 'e2e', 'strict-lms.js')),
  'scorm2004.min.js': readFileSync(join(ROOT, 'node_modules', 'scorm-again', 'dist', 'scorm2004.min.js')),
});

// The player's option record of a SCORM 1.2 package with the given completion mode and
// further rules (a SCORM 2004 one: packageFor 'scorm2004'); no LRS beside the LMS.
export const scormOn = (completion, rules = {}) => ({
  packageFor: 'scorm12', activityId: '', rules: { completion, assessment: false, passPercent: 80, resume: true, ...rules }, lrs: null,
});

const TIMESPAN = /^(\d{2,4}):(\d\d):(\d\d)(?:\.(\d{1,2}))?$/;
export const centiseconds = (t) => {
  const m = TIMESPAN.exec(t || '00:00:00');
  assert.ok(m, `timespan ${t}`);
  return ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 100 + Number((m[4] || '0').padEnd(2, '0'));
};
const timespan = (cs) => {
  const p = (n) => String(n).padStart(2, '0');
  return `${p(Math.floor(cs / 360000))}:${p(Math.floor(cs / 6000) % 60)}:${p(Math.floor(cs / 100) % 60)}.${p(cs % 100)}`;
};

// What an LMS keeps between two launches of one learner: the next launch's start record.
export function carryOver(cmi, learner = { id: 'u1', name: 'Learner, One' }) {
  const next = {
    'cmi.core.student_id': learner.id,
    'cmi.core.student_name': learner.name,
    'cmi.core.lesson_status': cmi['cmi.core.lesson_status'],
    'cmi.core.lesson_location': cmi['cmi.core.lesson_location'],
    'cmi.core.score.raw': cmi['cmi.core.score.raw'],
    'cmi.core.score.min': cmi['cmi.core.score.min'],
    'cmi.core.score.max': cmi['cmi.core.score.max'],
    'cmi.suspend_data': cmi['cmi.suspend_data'],
    'cmi.core.entry': cmi['cmi.core.exit'] === 'suspend' ? 'resume' : '',
    'cmi.core.total_time': timespan(centiseconds(cmi['cmi.core.total_time']) + centiseconds(cmi['cmi.core.session_time'])),
  };
  for (const k of Object.keys(next)) if (next[k] === undefined || next[k] === '') delete next[k];
  return next;
}

// Serves a package holding `html` (or a player made from `options`) and starts one launch.
export async function launchInLms(env, { html, start = null, query = '', ...options }) {
  const pkg = await servePackage({ 'index.html': html || coursePlayer(generateViewerHtml, options), 'lms.html': LMS_HTML }, 'lms-');
  const lms = await openLaunch(env, pkg, { start, query });
  const close = lms.close;
  lms.close = async () => {
    await close();
    await pkg.close();
  };
  return lms;
}

// One launch of an already served package (holding lms.html): a new LMS page with the
// start record.
export async function openLaunch(env, pkg, { start = null, query = '', runtime = '1.2', lms: kind = 'scorm-again' } = {}) {
  const rt = RUNTIMES[runtime];
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.addInitScript(() => {
    if (window === window.top || !window.fetch) return;
    const send = window.fetch.bind(window);
    window.fetch = (url, init) => {
      // one statement or a batch: one entry each, in the order they leave
      for (const s of [].concat(JSON.parse(init.body))) {
        const n = s.result && s.result.extensions ? s.result.extensions['http://id.tincanapi.com/extension/page'] : '';
        window.top.trace.push({ m: 'xapi', a: [s.verb.display['en-US'] + (n ? ':' + n : '')], err: '0' });
      }
      return send(url, init);
    };
  });
  const hash = start ? '#' + encodeURIComponent(JSON.stringify(start)) : '';
  await page.goto(`${pkg.url}/${LMS_KINDS[kind].page}?src=${encodeURIComponent('index.html' + query)}${hash}`);
  const frame = await (await page.waitForSelector('#course')).contentFrame();
  await frame.waitForSelector('#pc');
  const lms = {
    page,
    frame,
    rt,
    trace: () => page.evaluate(() => window.trace),
    // compact form: "LMSInitialize", "lesson_status=incomplete", "xapi launched"
    calls: async () => (await lms.trace()).map(({ m, a }) => {
      if (m === 'LMSSetValue') return `${a[0].replace('cmi.core.', '')}=${a[1]}`;
      if (m === 'LMSGetValue') return `get ${a[0].replace('cmi.core.', '')}`;
      return m === 'xapi' ? `xapi ${a[0]}` : m;
    }),
    // the calls that change the record
    writes: async () => (await lms.calls()).filter((c) => !c.startsWith('get ')),
    // the flattened record leaves out the total time: taken from the API itself
    // (the strict LMS flattens all of it)
    cmi: () => (runtime === '1.2'
      ? page.evaluate(() => ({ 'cmi.core.total_time': window.API.cmi?.core.total_time, ...window.API.getFlattenedCMI() }))
      : page.evaluate(() => ({ 'cmi.total_time': window.API_1484_11.cmi?.total_time, ...window.API_1484_11.getFlattenedCMI() }))),
    // the learner's status in SCORM 1.2 terms, and the writes of the status elements
    status: async () => rt.status(await lms.cmi()),
    statusWrites: async () => (await lms.trace()).filter((c) => c.m === rt.set && rt.statusElements.includes(c.a[0])).map((c) => `${c.a[0]}=${c.a[1]}`),
    async next(pageNo) {
      await frame.click('#nextBtn');
      await frame.waitForFunction((n) => document.getElementById('pageInfo').textContent.startsWith(n + ' /'), pageNo);
    },
    async answer(beaconIndex, optionIndex) {
      await frame.click(`.beacon >> nth=${beaconIndex}`);
      await frame.click(`.quiz-opt-btn >> nth=${optionIndex}`);
      await frame.click('#quizContinue');
    },
    // a multiple-choice quiz: the options ticked, then Check Answer
    async tick(beaconIndex, optionIndices) {
      await frame.click(`.beacon >> nth=${beaconIndex}`);
      for (const i of optionIndices) await frame.click(`.quiz-check-label >> nth=${i}`);
      await frame.click('.quiz-check-btn');
      await frame.click('#quizContinue');
    },
    async leave() {
      await page.evaluate(() => { document.getElementById('course').src = 'about:blank'; });
      await page.waitForFunction((fin) => window.trace.some((c) => c.m === fin), rt.finish);
    },
    async close() {
      if (!page.isClosed()) await page.close();
    },
  };
  return lms;
}

// Every way an LMS ends a session from its own page (run in the harness page).
export const TEARDOWNS = {
  'frame removed': () => document.getElementById('course').remove(),
  'container replaced': () => { document.getElementById('holder').innerHTML = '<p>next activity</p>'; },
  'frame navigated away': () => { document.getElementById('course').src = 'lms.html?other'; },
  'frame set to about:blank': () => { document.getElementById('course').src = 'about:blank'; },
};

// No call reported an error, exactly one finish (LMSFinish, Terminate) and nothing after
// it, no script error. SCORM 2004 answers a read of an element the LMS never set with
// 403 ("not initialized"): that is how a SCO learns it is not set, not a failed call.
export async function assertClean(lms, { finished = true } = {}) {
  const rt = lms.rt || RUNTIMES['1.2'];
  const trace = await lms.trace();
  const notSet = (c) => rt === RUNTIMES['2004'] && c.m === 'GetValue' && String(c.err) === '403' && c.ret === '';
  assert.deepEqual(trace.filter((c) => String(c.err) !== '0' && c.m !== 'xapi' && !notSet(c)), [], 'API errors');
  const finishes = trace.filter((c) => c.m === rt.finish);
  assert.equal(finishes.length, finished ? 1 : 0, `${rt.finish} calls`);
  if (finished) assert.equal(trace.findLastIndex((c) => c.m !== 'xapi'), trace.findIndex((c) => c.m === rt.finish), `calls after ${rt.finish}`);
  assert.deepEqual(lms.page.errors, []);
}

const ISO = /^P(?:(\d+)Y)?(?:(\d+)M)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+(?:\.\d+)?)S)?)?$/;
export const isoSeconds = (d) => {
  const m = ISO.exec(d || 'PT0S');
  assert.ok(m, `duration ${d}`);
  return ((Number(m[3] || 0) * 24 + Number(m[4] || 0)) * 60 + Number(m[5] || 0)) * 60 + Number(m[6] || 0);
};

// What a SCORM 2004 LMS keeps between two launches of one learner.
export function carryOver2004(cmi, learner = { id: 'u1', name: 'Learner, One' }, extra = {}) {
  const next = {
    'cmi.learner_id': learner.id,
    'cmi.learner_name': learner.name,
    'cmi.completion_status': cmi['cmi.completion_status'],
    'cmi.success_status': cmi['cmi.success_status'],
    'cmi.location': cmi['cmi.location'],
    'cmi.progress_measure': cmi['cmi.progress_measure'],
    'cmi.score.scaled': cmi['cmi.score.scaled'],
    'cmi.score.raw': cmi['cmi.score.raw'],
    'cmi.score.min': cmi['cmi.score.min'],
    'cmi.score.max': cmi['cmi.score.max'],
    'cmi.suspend_data': cmi['cmi.suspend_data'],
    'cmi.entry': cmi['cmi.exit'] === 'suspend' ? 'resume' : '',
    'cmi.total_time': `PT${Math.round((isoSeconds(cmi['cmi.total_time']) + isoSeconds(cmi['cmi.session_time'])) * 100) / 100}S`,
    ...extra,
  };
  for (const k of Object.keys(next)) if (next[k] === undefined || next[k] === '' || next[k] === 'unknown') delete next[k];
  return next;
}

// The next launch's start record in the run time's own terms.
export const nextStart = (runtime, cmi, learner) => (runtime === '1.2' ? carryOver(cmi, learner) : carryOver2004(cmi, learner));
