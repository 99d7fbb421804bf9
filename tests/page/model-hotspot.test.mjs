import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  newHotspot, roundPct, pointToPct, cutText, hotspotDetail, hotspotTitle, hotspotProblem,
} from '../../page/src/model/hotspot.js';

import { t, setCurrentLang } from '../../page/src/i18n/i18n.js';

test('a new hotspot carries its id and every field at its default', () => {
  const h = newHotspot(12.5, 50, 'habc');
  assert.deepEqual(h, {
    id: 'habc', x: 12.5, y: 50, label: '', type: 'video', videoType: 'youtube', videoSrc: '', videoTitle: '', textContent: '',
    question: '', answerType: 'single', options: [{ text: '', correct: false }, { text: '', correct: false }],
    feedbackCorrect: '', feedbackIncorrect: '',
  });
  assert.notEqual(newHotspot(0, 0).options, newHotspot(0, 0).options, 'no shared option list');
});

test('positions: percent of the box, two decimal places, numbers', () => {
  const box = { left: 56, top: 100, width: 600, height: 300 };
  assert.deepEqual(pointToPct(356, 250, box), { x: 50, y: 50 });
  assert.deepEqual(pointToPct(256, 200, box), { x: 33.33, y: 33.33 });
  assert.deepEqual(pointToPct(56, 100, box), { x: 0, y: 0 });
  assert.deepEqual(pointToPct(656, 400, box), { x: 100, y: 100 });
  assert.equal(roundPct(66.666666), 66.67);
  assert.equal(typeof roundPct(1 / 3), 'number');
});

test('detail lines: cut to length, as text', () => {
  const q41 = 'Q'.repeat(38) + '<b>';
  const cases = [
    [{}, 'YOUTUBE (no source)'],
    [newHotspot(0, 0), 'YOUTUBE (no source)'],
    [{ type: 'video', videoType: 'mp4', videoSrc: 'clip.mp4' }, 'MP4 - clip.mp4'],
    [{ videoType: 'vimeo', videoSrc: 'https://vimeo.com/' + '1'.repeat(30) }, 'VIMEO - https://vimeo.com/' + '1'.repeat(22) + '...'],
    [{ type: 'quiz', question: '' }, 'Quiz (One correct answer) (no question)'],
    [{ type: 'quiz', answerType: 'multiple', question: 'Why?' }, 'Quiz (Many correct answers) - Why?'],
    // cut by characters; escaping is the markup's, so no entity can be split
    [{ type: 'quiz', question: q41 + 'x' }, 'Quiz (One correct answer) - ' + 'Q'.repeat(38) + '<b...'],
    [{ type: 'quiz', question: 'Q'.repeat(40) }, 'Quiz (One correct answer) - ' + 'Q'.repeat(40)],
    [{ type: 'text', textContent: '' }, 'Text (no content)'],
    [{ type: 'text', textContent: 'a & b "c"' }, 'Text - a & b "c"'],
    [{ type: 'text', textContent: 'T'.repeat(51) }, 'Text - ' + 'T'.repeat(50) + '...'],
  ];
  for (const [h, line] of cases) assert.equal(hotspotDetail(h, t), line, JSON.stringify(h));
  // in another language every word of the line but the data follows it
  setCurrentLang('de');
  try {
    assert.equal(hotspotDetail({ type: 'quiz' }, t), 'Quiz (Eine richtige Antwort) (keine Frage)');
    assert.equal(hotspotDetail({}, t), 'YOUTUBE (keine Quelle)');
    assert.equal(hotspotTitle({}, t), 'Ohne Titel');
  } finally {
    setCurrentLang('en');
  }
});

test('titles: the label as text, or Untitled', () => {
  assert.equal(hotspotTitle({ label: '<b>Bold</b>' }, t), '<b>Bold</b>');
  assert.equal(hotspotTitle({ label: '' }, t), 'Untitled');
  assert.equal(hotspotTitle({}), 'Untitled');
  assert.equal(cutText('😀'.repeat(3), 2), '😀😀...', 'characters, not code units');
});

test('what a hotspot needs before it is saved', () => {
  const ok = (o) => ({ text: o, correct: false });
  const right = (o) => ({ text: o, correct: true });
  const quiz = (fields) => ({ ...newHotspot(1, 1), type: 'quiz', label: 'Q', question: 'Why?', options: [right('A'), ok('B')], ...fields });
  const cases = [
    [{ ...newHotspot(1, 1) }, 'hotspotNeedsLabel'],
    [{ ...newHotspot(1, 1), label: '   ' }, 'hotspotNeedsLabel'],
    [{ ...newHotspot(1, 1), label: 'Watch' }, 'videoNeedsYoutube'],
    [{ ...newHotspot(1, 1), label: 'Watch', videoSrc: 'https://youtu.be/aqz-KE-bpKQ' }, null],
    [{ ...newHotspot(1, 1), label: 'Read', type: 'text', textContent: ' \n' }, 'hotspotNeedsText'],
    [{ ...newHotspot(1, 1), label: 'Read', type: 'text', textContent: 'Hello' }, null],
    [quiz({ question: '' }), 'quizNeedsQuestion'],
    [quiz({ options: [ok('A'), ok('B')] }), 'quizNeedsCorrect'],
    [quiz({ options: [right('A'), ok(' ')] }), 'quizEmptyOption'],
    [quiz({ answerType: 'multiple', options: [right('A'), right('B'), ok('C')] }), null],
    [quiz({}), null],
    // the fields of another kind do not count
    [{ ...quiz({ question: '' }), type: 'video', videoSrc: 'youtube.com/watch?v=aqz-KE-bpKQ' }, null],
  ];
  for (const [h, key] of cases) assert.equal(hotspotProblem(h)?.key ?? null, key, JSON.stringify(h));
  assert.deepEqual(hotspotProblem(quiz({ options: [right('A'), ok(''), ok('')] })), { key: 'quizEmptyOption', field: 'option', index: 1 });
});

test('a video hotspot plays a YouTube or Vimeo video, or an MP4 file the course holds, with WebVTT captions if any', () => {
  const video = (videoType, videoSrc) => ({ ...newHotspot(1, 1), label: 'Clip', videoType, videoSrc });
  const held = new Set(['intro.mp4']);
  const cases = [
    [video('youtube', 'youtube intro video'), {}, 'videoNeedsYoutube'],
    [video('vimeo', 'https://www.youtube.com/watch?v=aqz-KE-bpKQ'), {}, 'videoNeedsVimeo'],
    [video('vimeo', 'https://vimeo.com/76979871'), {}, null],
    [video('mp4', ''), {}, 'videoNeedsFile'],
    [video('mp4', 'https://youtu.be/aqz-KE-bpKQ'), { held }, 'videoNeedsFile'],
    [video('mp4', 'intro.mp4'), { held }, null],
    [video('mp4', ''), { chosen: { name: 'intro.mov', type: 'video/quicktime' } }, 'videoNotMp4'],
    [video('mp4', ''), { chosen: { name: 'clip.mp4', type: 'video/mp4' } }, null],
    // captions beside an MP4: a WebVTT file, named so; the video's own problem comes first
    [video('mp4', 'intro.mp4'), { held, captions: { name: 'intro.en.VTT' } }, null],
    [video('mp4', 'intro.mp4'), { held, captions: { name: 'intro.srt' } }, 'captionsNotVtt'],
    [video('mp4', ''), { captions: { name: 'intro.srt' } }, 'videoNeedsFile'],
  ];
  for (const [h, given, key] of cases) assert.equal(hotspotProblem(h, given)?.key ?? null, key, JSON.stringify([h.videoType, h.videoSrc, given]));
  assert.deepEqual(hotspotProblem(video('mp4', ''), { chosen: { name: 'a.mov', type: 'video/quicktime' } }),
    { key: 'videoNotMp4', field: 'videoFile', file: 'a.mov' });
});
