// The page transitions: the Builder's module and the player's script, which bundles the
// same module, run the same turns, entry classes and locks, and both style sheets hold
// every keyframe.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import * as builder from '../../page/src/preview/transitions.js';
import { generateViewerHtml, moduleScript } from './player-assets.mjs';
import { playerScriptModules } from '../../page/player-script.mjs';

// The transition module as a script bundled on its own, as the player's script bundles it,
// evaluated with a clock of our own.
const transitionsScript = moduleScript('preview/transitions.js', 'transitions');
function playerTransitions(timers) {
  const ctx = vm.createContext({ setTimeout: (fn, ms) => timers.push({ fn, ms }) });
  vm.runInContext(`${transitionsScript}\nthis.t = transitions;`, ctx);
  return ctx.t;
}

// A view that records what the turn did.
function recordingView() {
  const log = [];
  const stage = { innerHTML: '' };
  const current = { style: {} };
  return {
    log, stage, current,
    view: {
      show: (cls) => log.push(`show ${cls}`),
      stage: () => stage,
      current: () => current,
      oldHtml: () => 'OLD',
      newHtml: () => 'NEW',
      setBusy: (b) => log.push(b ? 'busy' : 'free'),
    },
  };
}

test('the player copy names the same entry class for every transition, direction and jump', () => {
  const player = playerTransitions([]);
  const cases = [
    // [transition, dir, class]
    ['none', 1, null], ['curl', 1, null], ['curl', -1, null],
    ['slide', 1, 'anim-slide-left'], ['slide', -1, 'anim-slide-right'],
    ['zoom', -1, 'anim-zoom-enter'], ['flip', 1, 'anim-flip-enter'],
    ['fade', -1, 'anim-fade-enter'], ['unknown', 1, 'anim-fade-enter'],
  ];
  for (const [anim, dir, want] of cases) {
    assert.equal(builder.entryClass(anim, dir), want, `builder ${anim} ${dir}`);
    assert.equal(player.entryClass(anim, dir), want, `player ${anim} ${dir}`);
  }
});

test('a turn: curl and flip hold navigation for 650 and 260 ms, the others never; without motion at once', () => {
  const cases = [
    // [transition, dir, options, what happens at once, timer ms, what happens when it fires]
    ['curl', 1, {}, ['busy'], 650, ['show null', 'free']],
    ['flip', 1, {}, ['busy'], 260, ['show anim-flip-enter', 'free']],
    ['slide', -1, {}, ['show anim-slide-right'], null, []],
    ['zoom', 1, {}, ['show anim-zoom-enter'], null, []],
    ['fade', 1, {}, ['show anim-fade-enter'], null, []],
    ['none', 1, {}, ['show null'], null, []],
    ['curl', 1, { motion: false }, ['show null'], null, []],
    ['curl', 1, { motion: false, lockWithoutMotion: true }, ['show null', 'busy'], 650, ['free']],
    ['flip', 1, { motion: false, lockWithoutMotion: true }, ['show null', 'busy'], 260, ['free']],
    ['slide', 1, { motion: false, lockWithoutMotion: true }, ['show null'], null, []],
  ];
  for (const [anim, dir, options, now, ms, later] of cases) {
    const timers = [];
    const player = playerTransitions(timers);
    const r = recordingView();
    player.turnPage(anim, dir, r.view, options);
    const name = `${anim} ${JSON.stringify(options)}`;
    assert.deepEqual(r.log, now, name);
    assert.deepEqual(timers.map((t) => t.ms), ms === null ? [] : [ms], name);
    timers.forEach((t) => t.fn());
    assert.deepEqual(r.log.slice(now.length), later, name);
    if (anim === 'curl' && options.motion !== false) {
      assert.equal(r.stage.innerHTML, player.curlStackHtml('OLD', 'NEW', dir));
    }
    if (anim === 'flip' && options.motion !== false) {
      assert.deepEqual({ ...r.current.style }, { transition: 'transform 0.25s, opacity 0.25s', transform: 'rotateY(90deg)', opacity: '0' });
    }
  }
  assert.equal(builder.CURL_MS, 650);
  assert.equal(builder.FLIP_MS, 260);
});

test('the curl stack: new page, shadow, old page; going back turns about the other edge', () => {
  assert.equal(builder.curlStackHtml('OLD', 'NEW', 1),
    '<div class="curl-stack"><div class="curl-next">NEW</div><div class="curl-shadow"></div><div class="curl-old">OLD</div></div>');
  assert.match(builder.curlStackHtml('OLD', 'NEW', -1), /^<div class="curl-stack going-back">/);
});

test('each sheet animates every entry class and the curl with keyframes it defines', () => {
  const player = generateViewerHtml('T', '', { pages: [{ slides: [] }] }, {}, 'curl', null, {}, {});
  const sheets = { builder: builder.transitionCss('anim'), player: player.slice(player.indexOf('<style>'), player.indexOf('</style>')) };
  const expected = {
    'anim-fade-enter': ['Fade', '0.5s'], 'anim-slide-left': ['SlideL', '0.45s'], 'anim-slide-right': ['SlideR', '0.45s'],
    'anim-flip-enter': ['Flip', '0.55s'], 'anim-zoom-enter': ['Zoom', '0.45s'],
  };
  for (const [side, css] of Object.entries(sheets)) {
    const prefix = side === 'builder' ? 'anim' : 'v';
    for (const [cls, [frames, time]] of Object.entries(expected)) {
      assert.match(css, new RegExp(`\\.${cls} \\{ animation: ${prefix}${frames} ${time} ease; \\}`), `${side} ${cls}`);
      assert.match(css, new RegExp(`@keyframes ${prefix}${frames} \\{ from`), `${side} ${frames}`);
    }
    for (const frames of ['curlTurn', 'curlTurnBack', 'curlShadowFade']) {
      assert.match(css, new RegExp(`@keyframes ${frames} \\{`), `${side} ${frames}`);
    }
    assert.match(css, /\.curl-stack \.curl-old \{[^}]*animation: curlTurn 0\.65s/, side);
  }
  assert.ok(playerScriptModules().includes('page/src/preview/transitions.js'), 'the player bundles the transition module');
});
