// Details of the Builder page's authoring views in Chromium: the hotspot dialog (focus,
// Escape, refused saves, Cancel of a fresh hotspot, fitting the window), taking a slide
// removal back, and views that change only what changed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { fixture, asFile, newCourse, addSlides } from './authoring-helpers.mjs';

let env;

before(async () => {
  env = await launch();
});

after(async () => {
  await env?.close();
});

const png = (name) => asFile(fixture('slide-600x300.png'), name, 'image/png');
const thumbsMade = (page) => page.waitForFunction(() => window.velmora.course().slides.every((s) => s.thumbUrl));

// A course of `n` slides named a.png, b.png, …, step 3 shown with the first selected.
async function course(page, n) {
  await newCourse(page);
  for (let i = 0; i < n; i++) await addSlides(page, [png(`${String.fromCharCode(97 + i)}.png`)], i + 1);
  await thumbsMade(page);
}

async function onStep3(page) {
  await course(page, 2);
  await page.click('.step-tab[data-step="3"]');
  await page.click('.hotspot-slide-btn >> nth=0');
  await page.waitForSelector('#hotspotCanvasWrap', { state: 'visible' });
}

// A video address the dialog takes.
const VIDEO = 'https://youtu.be/aqz-KE-bpKQ';

async function place(page) {
  const box = await page.locator('#hotspotImg').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

const modalOpen = (page) => page.evaluate(() => document.getElementById('hotspotModal').classList.contains('open'));
const spots = (page) => page.evaluate(() => window.velmora.course().hotspots[window.velmora.state.activeHotspotSlide]);
const names = (page) => page.evaluate(() => window.velmora.course().slides.map((s) => s.name[0]).join(''));

test('the dialog opens with Label focused: typing right after placing goes into the label', async () => {
  const page = await openBuilder(env);
  await onStep3(page);
  await place(page);
  await page.keyboard.type('Typed at once');
  assert.equal(await page.inputValue('#modalLabel'), 'Typed at once');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'modalLabel');
  await page.fill('#modalVideoSrc', VIDEO);
  await page.click('#hotspotModal >> text=Save');
  assert.deepEqual((await spots(page)).map((h) => h.label), ['Typed at once']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Cancel and Escape on a hotspot just placed remove it; on a saved one they keep it', async () => {
  const ends = {
    Cancel: (page) => page.click('#hotspotModal >> text=Cancel'),
    Escape: (page) => page.keyboard.press('Escape'),
  };
  for (const [how, end] of Object.entries(ends)) {
    const page = await openBuilder(env);
    await onStep3(page);
    await place(page);
    await end(page);
    assert.equal(await modalOpen(page), false, how);
    assert.deepEqual(await spots(page), [], how);
    assert.equal(await page.locator('.hotspot-beacon').count(), 0, how);
    assert.equal(await page.textContent('#hotspotList'), 'No hotspots on this slide. Click on the image to add one.', how);

    await place(page);
    await page.fill('#modalLabel', 'kept');
    await page.fill('#modalVideoSrc', VIDEO);
    await page.click('#hotspotModal >> text=Save');
    await page.click('.hotspot-list-item >> text=Edit');
    await page.fill('#modalLabel', 'changed, then dropped');
    await end(page);
    assert.deepEqual((await spots(page)).map((h) => h.label), ['kept'], how);
    await page.close();
  }
});

test('Save is refused with its reason while the hotspot lacks what the learner needs', async () => {
  const quiz = async (page, { question = 'Capital of France?', options = ['Paris', 'Lyon'], correct = 0 } = {}) => {
    await page.fill('#modalLabel', 'Ask');
    await page.click('#typeQuizBtn');
    await page.fill('#modalQuestion', question);
    // exactly as many rows as options
    while (await page.locator('.quiz-option-row').count() < options.length) await page.click('text=+ Add option');
    while (await page.locator('.quiz-option-row').count() > options.length) await page.click('.quiz-opt-remove >> nth=-1');
    for (const [i, text] of options.entries()) await page.fill(`#quizOpt${i}`, text);
    if (correct !== null) await page.check(`#quizOptionsList input[value="${correct}"]`);
  };
  const cases = [
    { name: 'empty label', fill: async () => {}, error: 'Enter a label for this hotspot.', focus: 'modalLabel' },
    { name: 'blank label', fill: (p) => p.fill('#modalLabel', '   '), error: 'Enter a label for this hotspot.', focus: 'modalLabel' },
    {
      name: 'text without its text',
      fill: async (p) => { await p.fill('#modalLabel', 'Read'); await p.click('#typeTextBtn'); },
      error: 'Enter the text that this hotspot shows.', focus: 'modalTextContent',
    },
    { name: 'quiz without question', fill: (p) => quiz(p, { question: '' }), error: 'Enter the question.', focus: 'modalQuestion' },
    { name: 'quiz with an empty option', fill: (p) => quiz(p, { options: ['Paris', 'Lyon', ''] }), error: 'Fill in every option, or remove the empty one.', focus: 'quizOpt2' },
    { name: 'quiz without a correct option', fill: (p) => quiz(p, { correct: null }), error: 'Mark at least one option as correct.', focus: '' },
  ];
  const page = await openBuilder(env);
  await onStep3(page);
  await place(page);
  await page.fill('#modalLabel', 'first');
  await page.fill('#modalVideoSrc', VIDEO);
  await page.click('#hotspotModal >> text=Save');
  const fields = async () => (await spots(page)).map(({ label, type, question, textContent }) => ({ label, type, question, textContent }));
  const before = JSON.stringify(await fields());
  for (const c of cases) {
    await page.click('.hotspot-list-item >> text=Edit');
    assert.equal(await page.isVisible('#hotspotModalError'), false, c.name);
    await page.fill('#modalLabel', '');
    await c.fill(page);
    await page.click('#hotspotModal >> text=Save');
    assert.equal(await modalOpen(page), true, c.name);
    assert.equal(await page.textContent('#hotspotModalError'), c.error, c.name);
    assert.equal(await page.isVisible('#hotspotModalError'), true, c.name);
    const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.name);
    assert.equal(focused, c.focus || 'quizCorrect', c.name);
    assert.equal(JSON.stringify(await fields()), before, `${c.name}: the hotspot is unchanged`);
    await page.click('#hotspotModal >> text=Cancel');
  }

  // the reason follows a change of language; a complete quiz is then saved
  await page.click('.hotspot-list-item >> text=Edit');
  await quiz(page, { correct: null });
  await page.click('#hotspotModal >> text=Save');
  await page.evaluate(() => window.velmora.setLanguage('de'));
  assert.equal(await page.textContent('#hotspotModalError'), 'Markieren Sie mindestens eine Option als richtig.');
  await page.evaluate(() => window.velmora.setLanguage('en'));
  await page.check('#quizOptionsList input[value="1"]');
  await page.click('#hotspotModal >> text=Save');
  assert.equal(await modalOpen(page), false);
  const [h] = await spots(page);
  assert.deepEqual([h.type, h.question, h.options], ['quiz', 'Capital of France?', [{ text: 'Paris', correct: false }, { text: 'Lyon', correct: true }]]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the dialog fits a low window: its fields scroll, its buttons stay in view', async () => {
  const page = await openBuilder(env);
  await page.setViewportSize({ width: 900, height: 520 });
  await onStep3(page);
  await place(page);
  await page.click('#typeQuizBtn');
  for (let i = 0; i < 6; i++) await page.click('text=+ Add option');
  const layout = await page.evaluate(() => {
    const box = document.querySelector('#hotspotModal .modal').getBoundingClientRect();
    const body = document.querySelector('#hotspotModal .modal-body');
    const save = [...document.querySelectorAll('#hotspotModal .modal-actions .btn')].map((b) => b.getBoundingClientRect());
    return {
      top: box.top, bottom: box.bottom, innerHeight,
      scrolls: body.scrollHeight > body.clientHeight,
      buttonsInView: save.every((r) => r.top >= 0 && r.bottom <= innerHeight && r.height > 0),
    };
  });
  assert.ok(layout.top >= 0 && layout.bottom <= layout.innerHeight, JSON.stringify(layout));
  assert.equal(layout.scrolls, true);
  assert.equal(layout.buttonsInView, true);
  // the last option is reached by scrolling the fields
  await page.fill('#quizOpt7', 'last');
  assert.equal(await page.inputValue('#quizOpt7'), 'last');
  await page.close();
});

test('a removed slide comes back with its hotspots and transcript, by the notice or Ctrl+Z', async () => {
  const ways = {
    notice: (page) => page.click('#undoNotice >> text=Undo'),
    'Ctrl+Z': (page) => page.keyboard.press('Control+z'),
  };
  for (const [how, undo] of Object.entries(ways)) {
    const page = await openBuilder(env);
    await course(page, 3);
    await page.evaluate(() => window.velmora.edit((c, ops) => ({
      ...ops.updateHotspot(ops.placeHotspot(c, 's2', 5, 5), 's2', 0, { label: 'on b' }),
      transcripts: { ...c.transcripts, s2: 'text of b' },
    })));
    await page.click('.step-tab[data-step="1"]');
    await page.hover('.slide-card[data-idx="1"]');
    await page.click('.slide-card[data-idx="1"] .slide-remove');
    assert.equal(await names(page), 'ac', how);
    assert.equal(await page.textContent('#undoNotice span'), 'Slide “b.png” removed.', how);
    await undo(page);
    assert.equal(await names(page), 'abc', how);
    const back = await page.evaluate(() => {
      const c = window.velmora.course();
      return [c.hotspots.s2.map((h) => h.label), c.transcripts.s2, window.velmora.hasUnsavedChanges()];
    });
    assert.deepEqual(back, [['on b'], 'text of b', true], how);
    assert.deepEqual(await page.$$eval('#slideGrid .slide-card .slide-num', (n) => n.map((x) => x.textContent)), ['1', '2', '3'], how);
    assert.equal(await page.locator('#undoNotice').count(), 0, `${how}: nothing more to undo`);
    await page.close();
  }
});

test('Ctrl+Z in a text field is the field\'s own; a new course has nothing to undo', async () => {
  const page = await openBuilder(env);
  await course(page, 2);
  await page.evaluate(() => window.velmora.removeSlide(0));
  await page.click('#bookSubtitle');
  await page.keyboard.press('Control+z');
  assert.equal(await names(page), 'b');
  await page.evaluate(() => window.velmora.newProject());
  await page.locator('body').press('Control+z');
  assert.equal(await names(page), '');
  assert.equal(await page.locator('#undoNotice').count(), 0);
  await page.close();
});

test('views change only what changed: one card out on removal, one moved on reorder, entry only for new cards', async () => {
  const page = await openBuilder(env);
  await course(page, 4);
  await page.click('.step-tab[data-step="1"]');
  // the cards' own entries are over before anything changes
  await page.waitForFunction(() => !document.getAnimations().some((a) => a.animationName === 'slideCardIn'));
  await page.evaluate(() => {
    // every card remembers its slide; the grid's child list changes are counted
    for (const card of document.querySelectorAll('#slideGrid .slide-card')) card.__slide = card.dataset.id;
    window.__changes = [];
    new MutationObserver((records) => {
      for (const r of records) window.__changes.push({ added: r.addedNodes.length, removed: r.removedNodes.length });
    }).observe(document.getElementById('slideGrid'), { childList: true });
  });
  const step = async (action) => {
    await page.evaluate(() => { window.__changes = []; });
    await page.evaluate(action);
    return page.evaluate(() => {
      const cards = [...document.querySelectorAll('#slideGrid .slide-card')];
      const sum = (k) => window.__changes.reduce((n, c) => n + c[k], 0);
      return {
        added: sum('added'), removed: sum('removed'),
        reused: cards.every((c) => !c.isConnected || c.__slide === undefined || c.__slide === c.dataset.id),
        fresh: cards.filter((c) => c.__slide === undefined).map((c) => c.dataset.id),
        numbers: cards.map((c) => c.querySelector('.slide-num').textContent).join(''),
      };
    });
  };
  assert.deepEqual(await step(() => window.velmora.removeSlide(1)), { added: 0, removed: 1, reused: true, fresh: [], numbers: '123' });
  // a move is one card taken out and put in again
  assert.deepEqual(await step(() => window.velmora.edit((c, ops) => ops.moveSlide(c, 0, 2))), { added: 1, removed: 1, reused: true, fresh: [], numbers: '123' });
  assert.equal(await names(page), 'cda');
  await page.evaluate(() => window.velmora.undoRemoval());
  // the card put back is a new one with its entry; the others play nothing again
  const entries = await page.evaluate(() => [...document.querySelectorAll('#slideGrid .slide-card')]
    .map((c) => `${c.dataset.id}:${c.__slide === undefined ? 'new' : 'kept'}:${c.getAnimations().some((a) => a.animationName === 'slideCardIn') ? 'playing' : 'still'}`));
  assert.deepEqual(entries.filter((e) => e.includes(':kept:')), ['s3:kept:still', 's4:kept:still', 's1:kept:still']);
  assert.deepEqual(entries.map((e) => e.split(':').slice(0, 2).join(':')), ['s3:kept', 's2:new', 's4:kept', 's1:kept']);
  await page.close();
});

test('the small images show the whole slide; the hotspot step offers them beside the numbers', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  await addSlides(page, [asFile(fixture('photo.jpg'), 'portrait.jpg', 'image/jpeg')], 1);
  await thumbsMade(page);
  const [slideSize, thumbSize] = await page.evaluate(async () => {
    const size = async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    };
    const [s] = window.velmora.course().slides;
    return [await size(URL.createObjectURL(s.image.blob)), await size(s.thumbUrl)];
  });
  assert.equal(thumbSize[0], 320);
  assert.ok(Math.abs(thumbSize[1] - (slideSize[1] * 320) / slideSize[0]) <= 1, JSON.stringify({ slideSize, thumbSize }));
  await page.click('.step-tab[data-step="2"]');
  assert.equal(await page.$eval('.order-thumb', (img) => getComputedStyle(img).objectFit), 'contain');
  await page.click('.step-tab[data-step="3"]');
  const btn = await page.$eval('.hotspot-slide-btn', (b) => ({
    src: b.querySelector('img').getAttribute('src'), num: b.textContent, fit: getComputedStyle(b.querySelector('img')).objectFit,
  }));
  const thumb = await page.evaluate(() => window.velmora.course().slides[0].thumbUrl);
  assert.deepEqual(btn, { src: thumb, num: '1', fit: 'contain' });
  await page.close();
});
