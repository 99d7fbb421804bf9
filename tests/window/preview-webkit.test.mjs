// The full-screen preview in the real window (WebKitGTK): the Course player in its frame
// is the document's full-screen element (the display here has no window manager to
// resize the window for it), opens at the page the step showed, and a quiz marker clicked with
// the pointer opens its question, whose answer shows its feedback.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSession, PAGE_HELPERS, THREE_SLIDES } from './session.mjs';

const SCRIPT = `${PAGE_HELPERS}
  ${THREE_SLIDES}
  const [, second] = v.course().slides;
  v.edit((c) => ({ ...c, hotspots: { ...c.hotspots, [second.id]: [{ x: 50, y: 50, label: 'Check', type: 'quiz',
    question: 'Two plus two?', answerType: 'single', options: [{ text: 'Three', correct: false }, { text: 'Four', correct: true }],
    feedbackCorrect: 'Right!', feedbackIncorrect: 'Not quite.' }] } }));
  v.switchStep(4);
  v.inlineGoTo(1);
  let tick = 0;
  setInterval(() => {
    const frame = document.querySelector('#fsStage iframe');
    const doc = frame?.contentDocument;
    const at = (el) => { if (!el) return null; const f = frame.getBoundingClientRect(); const b = el.getBoundingClientRect();
      return { x: f.left + b.left + b.width / 2, y: f.top + b.top + b.height / 2 }; };
    const open = document.getElementById('fsOpenBtn');
    report({ tick: ++tick, innerHeight, open: open.offsetParent ? centre(open) : null, full: document.fullscreenElement?.id ?? null,
      pageInfo: doc?.getElementById('pageInfo')?.textContent ?? null,
      beacon: at(doc?.querySelector('.beacon')), four: at([...(doc?.querySelectorAll('.quiz-opt-btn') ?? [])].find((b) => b.textContent.includes('Four'))),
      lightbox: doc?.getElementById('lbContent')?.textContent ?? null });
  }, 250);
  return true;`;

let s;
before(async () => {
  s = await openSession({ script: SCRIPT });
  assert.equal((await s.ready)?.ok, true);
});
after(async () => { await s?.close(); });

const when = async (ok, what) => {
  const m = await s.message((x) => x.tick && ok(x), 30_000, Math.max(0, s.messages.length - 1));
  assert.ok(m, `waited for ${what}; last: ${JSON.stringify(s.messages.at(-1))}`);
  return m;
};

test('the preview takes the screen at the page shown, and a quiz answers by pointer', async () => {
  let m = await when((x) => x.open, 'the Fullscreen button');
  await s.click(m.open, m.innerHeight);
  m = await when((x) => x.full === 'fsPreview' && /^2 \/ 3/.test(x.pageInfo ?? '') && x.beacon, 'the player at page 2, full screen');
  await s.click(m.beacon, m.innerHeight);
  m = await when((x) => x.four, 'the question');
  await s.click(m.four, m.innerHeight);
  await when((x) => /Right!/.test(x.lightbox ?? ''), 'the feedback');
  await s.key('Escape');
  await s.key('Escape');
  await when((x) => x.full === null && x.open, 'the editor again');
});
