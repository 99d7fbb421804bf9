// An LMS for the Course player: scorm-again's SCORM 1.2 API in a harness page, the
// player in a same-origin frame inside a container, every call recorded with the error
// code after it (xAPI sends from the frame interleaved). Launches can be chained like a
// real LMS does: the next one starts from the record the previous one left.
import assert from 'node:assert/strict';
import { servePackage, coursePlayer, TRACE_API_CALLS } from './package-kit.mjs';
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

export const scormOn = (completion, extra = {}) => ({
  enabled: true, completion, assessment: false, passPercent: 80, resume: true, ...extra,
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
export async function openLaunch(env, pkg, { start = null, query = '' } = {}) {
  const page = await env.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.addInitScript(() => {
    if (window === window.top || !window.fetch) return;
    const send = window.fetch.bind(window);
    window.fetch = (url, init) => {
      const s = JSON.parse(init.body);
      const n = s.result && s.result.extensions ? s.result.extensions['http://id.tincanapi.com/extension/page'] : '';
      window.top.trace.push({ m: 'xapi', a: [s.verb.display['en-US'] + (n ? ':' + n : '')], err: '0' });
      return send(url, init);
    };
  });
  const hash = start ? '#' + encodeURIComponent(JSON.stringify(start)) : '';
  await page.goto(`${pkg.url}/lms.html?src=${encodeURIComponent('index.html' + query)}${hash}`);
  const frame = await (await page.waitForSelector('#course')).contentFrame();
  await frame.waitForSelector('#pc');
  const lms = {
    page,
    frame,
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
    cmi: () => page.evaluate(() => ({ ...window.API.getFlattenedCMI(), 'cmi.core.total_time': window.API.cmi.core.total_time })),
    async next(pageNo) {
      await frame.click('#nextBtn');
      await frame.waitForFunction((n) => document.getElementById('pageInfo').textContent.startsWith(n + ' /'), pageNo);
    },
    async answer(beaconIndex, optionIndex) {
      await frame.click(`.beacon >> nth=${beaconIndex}`);
      await frame.click(`.quiz-opt-btn >> nth=${optionIndex}`);
      await frame.click('#quizContinue');
    },
    async leave() {
      await page.evaluate(() => { document.getElementById('course').src = 'about:blank'; });
      await page.waitForFunction(() => window.trace.some((c) => c.m === 'LMSFinish'));
    },
    async close() {
      if (!page.isClosed()) await page.close();
    },
  };
  return lms;
}

// No call reported an error, exactly one LMSFinish and nothing after it, no script error.
export async function assertClean(lms, { finished = true } = {}) {
  const trace = await lms.trace();
  assert.deepEqual(trace.filter((c) => String(c.err) !== '0' && c.m !== 'xapi'), [], 'API errors');
  const finishes = trace.filter((c) => c.m === 'LMSFinish');
  assert.equal(finishes.length, finished ? 1 : 0, 'LMSFinish calls');
  if (finished) assert.equal(trace.findLastIndex((c) => c.m !== 'xapi'), trace.findIndex((c) => c.m === 'LMSFinish'), 'calls after LMSFinish');
  assert.deepEqual(lms.page.errors, []);
}
