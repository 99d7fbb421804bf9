// The exported Course player in WebKit, the engine of Safari and of every browser on an
// iPhone, opened from its unzipped folder (file://) in the real window and driven with
// real keys and pointer: the book has the focus, so arrow keys turn the pages; each page
// shows its image with its alt text; a marker clicked opens its quiz as a dialog with the
// focus inside, an answer is taken, and Escape gives the focus back to the marker. Scripts
// inserted into the page are refused by its policy.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { pathToFileURL } from 'node:url';
import { makeHome } from './host.mjs';
import { openSession, MARK } from './session.mjs';
import { coursePackage, quizHotspot } from '../e2e/package-kit.mjs';
import { generateViewerHtml } from '../page/player-assets.mjs';

// Page script: reports the shown page ({info, images, focus, beacons}) whenever the
// counter changes and its images are in, the lightbox's state when it opens or closes,
// and the quiz's feedback once it is answered.
const WATCH_PLAYER = `
const report = (obj) => console.log(${JSON.stringify(MARK)} + JSON.stringify(obj));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (ok, ms = 10000) => {
  const end = Date.now() + ms;
  while (!ok() && Date.now() < end) await sleep(50);
  return ok();
};
const centre = (el) => { const b = el.getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 }; };
const focused = () => document.activeElement ? (document.activeElement.id || document.activeElement.className) : null;
const images = () => [...document.querySelectorAll('#pc img')];
const counter = document.getElementById('pageInfo');
const lightbox = document.getElementById('lightbox');
const shown = async () => {
  await until(() => images().length && images().every((im) => im.complete && im.naturalWidth > 0));
  await sleep(700); // the page turn ends
  report({ info: counter.textContent, innerHeight, focus: focused(),
    images: images().map((im) => [im.naturalWidth, im.naturalHeight, im.alt]),
    beacons: [...document.querySelectorAll('.beacon')].map((b) => ({ name: b.getAttribute('aria-label'), at: centre(b) })) });
};
new MutationObserver(shown).observe(counter, { childList: true, characterData: true, subtree: true });
new MutationObserver(async () => {
  const open = lightbox.classList.contains('open');
  await sleep(300);
  report({ dialog: open ? 'open' : 'closed', focus: focused(), inside: lightbox.contains(document.activeElement),
    options: [...document.querySelectorAll('#lbContent .quiz-opt-btn')].map((b) => ({ text: b.textContent, at: centre(b) })) });
}).observe(lightbox, { attributes: true, attributeFilter: ['class'] });
new MutationObserver(() => {
  const feedback = document.getElementById('quizFeedback');
  if (feedback && feedback.textContent) report({ feedback: feedback.textContent, kind: feedback.className });
}).observe(document.getElementById('lbContent'), { childList: true, subtree: true, characterData: true });
await until(() => document.querySelector('#pc img'));
await shown();
// a script file beside the player and an inline one, inserted now: the page's policy
// refuses both
window.ran = [];
const refusals = [];
document.addEventListener('securitypolicyviolation', (e) => refusals.push(e.effectiveDirective + ' ' + e.blockedURI));
for (const [src, text] of [['foreign.js', ''], ['', 'window.ran.push("inline")']]) {
  const el = document.createElement('script');
  if (src) el.src = src;
  else el.textContent = text;
  document.head.appendChild(el);
}
await sleep(500);
return { ok: true, ran: window.ran, refusals };
`;

test('the player from its folder in WebKit: foreign scripts refused, arrow keys turn every page, a clicked quiz opens as a dialog and Escape returns to its marker', async () => {
  const home = makeHome('player-webkit-');
  const dir = join(home.tmpDir, 'package');
  const files = coursePackage(generateViewerHtml, {
    hotspots: [[], [quizHotspot(40, 50, { label: 'Check', question: 'Red?' })], [], []],
    transcripts: { 1: 'The second page' },
    size: (i) => (i % 2 ? [300, 400] : [400, 300]),
  });
  files['foreign.js'] = 'window.ran.push("foreign.js")';
  for (const [name, data] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), data);
  }
  const s = await openSession({ home, script: WATCH_PLAYER,
    args: ['--url', pathToFileURL(join(dir, 'index.html')).href] });
  try {
    const ready = await s.ready;
    assert.equal(ready?.ok, true, JSON.stringify(ready));
    const probe = ready.result;
    assert.deepEqual(probe.ran, [], 'no inserted script ran');
    assert.deepEqual(probe.refusals, ['script-src-elem file', 'script-src-elem inline']);
    const first = s.messages.find((m) => m.info);
    assert.deepEqual(first && [first.info, first.focus, first.images],
      ['1 / 4', 'bookWrap', [[400, 300, 'Page 1 of 4']]]);

    let from = s.messages.length;
    await s.key('Right');
    const second = await s.message((m) => m.info === '2 / 4', 20_000, from);
    assert.ok(second, 'the Right key turned to page 2');
    assert.deepEqual(second.images, [[300, 400, 'The second page']]);
    assert.deepEqual(second.beacons.map((b) => b.name), ['Check (quiz)']);

    from = s.messages.length;
    await s.click(second.beacons[0].at, second.innerHeight);
    const opened = await s.message((m) => m.dialog === 'open', 20_000, from);
    assert.ok(opened, 'the click on the marker opened the lightbox');
    assert.equal(opened.inside, true, `the focus moved into the dialog: ${opened.focus}`);
    assert.deepEqual(opened.options.map((o) => o.text), ['opt0', 'opt1']);
    from = s.messages.length;
    await s.click(opened.options[0].at, second.innerHeight);
    const answered = await s.message((m) => m.feedback, 20_000, from);
    assert.deepEqual(answered && [answered.feedback, answered.kind], ['Correct!', 'quiz-feedback correct']);

    from = s.messages.length;
    await s.key('Escape');
    const closed = await s.message((m) => m.dialog === 'closed', 20_000, from);
    assert.ok(closed, 'Escape closed the lightbox');
    assert.equal(closed.focus, 'beacon quiz-beacon');

    from = s.messages.length;
    await s.key('Right', 'Right');
    const last = await s.message((m) => m.info === '4 / 4', 20_000, from);
    assert.ok(last, 'the keys reached the last page');
    assert.deepEqual(last.images, [[300, 400, 'Page 4 of 4']]);
  } finally {
    await s.close();
  }
});
