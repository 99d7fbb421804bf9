// The Course player's learner-record helpers: the rule that keeps the record from going
// backwards, the resume record, SCORM 1.2 time formats, quiz keys and responses, the xAPI launch parameters and address,
// the record kept in an LRS and the learner the course asks for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { learnerHelpers } from './player-assets.mjs';

const l = learnerHelpers();
// values made in the helpers' own context, compared as plain data
const plain = (v) => JSON.parse(JSON.stringify(v));

test('the resume record of 500 pages and 100 quizzes fits the LMS limit and reads back', () => {
  const visited = {};
  for (let i = 0; i < 500; i += 3) visited[i] = true;
  visited[499] = true;
  const answers = Array.from({ length: 100 }, (_, i) => (i % 3 === 0 ? true : i % 3 === 1 ? false : undefined));
  const text = l.encodeSuspend(visited, 500, answers);
  assert.ok(text.length <= 4096, `${text.length} characters`);
  // every character SCORM 1.2 allows in CMIString4096
  assert.match(text, /^[\x20-\x7e]+$/);
  const back = plain(l.decodeSuspend(text, 500, 100));
  assert.deepEqual([back.completion, back.success], ['', '']);
  assert.deepEqual(back.visited, Object.keys(visited).map(Number).sort((a, b) => a - b));
  assert.deepEqual(back.answers, plain(answers.map((a) => (a === undefined ? null : a))));
  // all visited and all answered: still far below the limit
  const all = {};
  for (let i = 0; i < 500; i++) all[i] = true;
  assert.ok(l.encodeSuspend(all, 500, new Array(100).fill(true)).length < 300);
});

test('a course too long for its visited pages keeps the answers', () => {
  const visited = {};
  for (let i = 0; i < 30000; i++) visited[i] = i % 2 === 0;
  const text = l.encodeSuspend(visited, 30000, [true, false]);
  assert.ok(text.length <= l.SUSPEND_LIMIT);
  assert.deepEqual(plain(l.decodeSuspend(text, 30000, 2)), { visited: [], answers: [true, false], completion: '', success: '' });
});

test('damaged or foreign resume records are ignored, never fatal', () => {
  const good = l.encodeSuspend({ 0: true, 2: true }, 3, [true], 4096, { completion: 'completed', success: 'passed' });
  assert.equal(good, 'v2|3|F|1|cp|1');
  assert.deepEqual(plain(l.decodeSuspend(good, 3, 1)), { visited: [0, 2], answers: [true], completion: 'completed', success: 'passed' });
  // as earlier players wrote it
  assert.deepEqual(plain(l.decodeSuspend('v1|3|F|1|1', 3, 1)), { visited: [0, 2], answers: [true], completion: '', success: '' });
  for (const bad of [
    '', null, undefined, 'garbage', 'v1|3|F|1', 'v2|3|F|1|1', 'v1|4|F|1|1', 'v1|3|F|2|1', 'v1|3|F|1|x',
    'v1|3|FF|1|1', 'v1|3|*|1|1', 'v1|3|F|1|11', '{"a":1}', 'v1|3|F|1|1|extra', 'v1|3|F|1|cp|1', 'v2|3|F|1|xp|1',
    'v2|3|F|1|c|1', 'v2|3|F|1|cpp|1', 'v3|3|F|1|cp|1', 'v2|3|F|1|cp|1|extra',
  ]) {
    assert.equal(l.decodeSuspend(bad, 3, 1), null, String(bad));
  }
  for (const [text, index] of [['1', 0], ['3', 2], ['4', -1], ['0', -1], ['', -1], ['2x', -1], [null, -1], ['-1', -1]]) {
    assert.equal(l.decodeLocation(text, 3), index, String(text));
  }
});

test('the options chosen go with the answers kept, in the record and in its merge', () => {
  // three quizzes: right with option 1, wrong with options 0 and 7, unanswered
  const status = { completion: 'incomplete', success: '', responses: [[1], [0, 7], undefined] };
  const text = l.encodeSuspend({ 0: true }, 3, [true, false, undefined], 4096, status);
  assert.equal(text, 'v3|3|B|3|i-|10|C.BC');
  assert.deepEqual(plain(l.decodeSuspend(text, 3, 3)).responses, [[1], [0, 7], null]);
  // an empty multiple-choice answer is a choice of nothing, not an unknown one
  assert.deepEqual(plain(l.decodeSuspend(l.encodeSuspend({}, 3, [false], 4096, { responses: [[]] }), 3, 1)).responses, [[]]);
  // without choices the record stays v2; when they do not fit they go first, the answers stay
  assert.equal(l.encodeSuspend({}, 3, [true], 4096, {}), 'v2|3|A|1|--|1');
  assert.equal(l.encodeSuspend({}, 3, [true], 14, { responses: [[1]] }), 'v2|3|A|1|--|1');
  for (const bad of ['v3|3|B|3|i-|10|C.BC.D.E', 'v3|3|B|3|i-|10|C.*', 'v3|3|B|3|i-|10']) assert.equal(l.decodeSuspend(bad, 3, 3), null, bad);

  // merge: a later wrong try keeps the right answer and its choice; a better one brings its own;
  // with the first answer only, the first choice stays
  const merge = (stored, now, firstOnly) => plain(l.mergeRecords(stored, now, firstOnly)).responses;
  const right = { answers: [true], responses: [[2]] };
  const wrong = { answers: [false], responses: [[0]] };
  for (const [stored, now, firstOnly, want] of [
    [right, wrong, false, [[2]]],
    [wrong, right, false, [[2]]],
    [wrong, right, true, [[0]]],
    [wrong, { answers: [false], responses: [[3]] }, false, [[3]]],
    [{ answers: [true] }, wrong, false, undefined],
    [null, right, false, [[2]]],
  ]) assert.deepEqual(merge(stored, now, firstOnly), want, JSON.stringify([stored, now, firstOnly]));
  // and in the LRS's document
  const doc = l.recordDocument({ visited: [0], answers: [false], responses: [[1, 2]] }, 0, 2, 1);
  assert.deepEqual(plain(l.readRecordDocument(doc, 2, 1).record.responses), [[1, 2]]);
});

test('session time and interaction time in the SCORM 1.2 formats', () => {
  for (const [ms, text] of [
    [0, '00:00:00.00'], [1234, '00:00:01.23'], [61005, '00:01:01.01'], [3600000 * 25 + 59990, '25:00:59.99'], [59996, '00:01:00.00'],
    [-5, '00:00:00.00'], [NaN, '00:00:00.00'], [3600000 * 20000, '9999:59:59.99'],
  ]) {
    assert.equal(l.cmiTimespan(ms), text, String(ms));
    assert.match(text, /^\d{2,4}:\d\d:\d\d(\.\d{1,2})?$/);
  }
  assert.equal(l.cmiTime(new Date(2024, 0, 1, 7, 5, 9)), '07:05:09');
});

test('session time and timestamps in the SCORM 2004 (ISO 8601) forms; 64000 characters of suspend data', () => {
  for (const [ms, text] of [[0, 'PT0S'], [1234, 'PT1.23S'], [61005, 'PT1M1.01S'], [3600000 * 25 + 59990, 'PT25H0M59.99S'], [-5, 'PT0S'], [NaN, 'PT0S']]) {
    assert.equal(l.isoDuration(ms), text, String(ms));
  }
  assert.equal(l.isoTime(new Date(Date.UTC(2024, 0, 1, 7, 5, 9, 456))), '2024-01-01T07:05:09.45Z');
  // 30000 pages do not fit SCORM 1.2's 4096 characters with their visited set, but SCORM 2004's 64000
  const visited = Object.fromEntries(Array.from({ length: 30000 }, (_, i) => [i, true]));
  assert.equal(l.encodeSuspend(visited, 30000, []).split('|')[2], '');
  assert.equal(l.encodeSuspend(visited, 30000, [], 64000).split('|')[2].length, 5000);
});

test('quiz keys differ per slide and hotspot; choices are letters', () => {
  const keys = new Set();
  for (let s = 0; s < 4; s++) for (let h = 0; h < 3; h++) keys.add(l.quizKey(s, h));
  assert.equal(keys.size, 12);
  assert.equal(l.quizKey(2, 0), 'slide3_hotspot1');
  assert.deepEqual([0, 1, 25, 26, -1].map(l.choiceId), ['a', 'b', 'z', null, null]);
});

test('the statements address has exactly one slash before "statements"', () => {
  for (const [endpoint, url] of [
    ['https://lrs.example/xapi', 'https://lrs.example/xapi/statements'],
    ['https://lrs.example/xapi/', 'https://lrs.example/xapi/statements'],
    [' https://lrs.example/xapi// ', 'https://lrs.example/xapi/statements'],
  ]) assert.equal(l.statementsUrl(endpoint), url);
});

test('launch parameters: agent forms, registration and activity id checked', () => {
  const actor = { mbox: 'mailto:ann@example.com', name: 'Ann' };
  const q = new URLSearchParams({
    endpoint: 'https://lrs.example/xapi/', auth: 'Basic abc', actor: JSON.stringify(actor),
    registration: '760e3480-ba55-4991-94b0-01820dbd23a2', activity_id: 'https://example.com/course/1',
  });
  assert.deepEqual(plain(l.launchParams('?' + q)), {
    endpoint: 'https://lrs.example/xapi/', auth: 'Basic abc', actor,
    registration: '760e3480-ba55-4991-94b0-01820dbd23a2', activityId: 'https://example.com/course/1',
  });
  const agents = [
    [{ name: ['Bo'], mbox: ['bo@example.com'] }, { name: 'Bo', mbox: 'mailto:bo@example.com' }],
    [{ account: [{ accountServiceHomePage: 'https://lms.example', accountName: 'u7' }] }, { account: { homePage: 'https://lms.example', name: 'u7' } }],
    [{ name: 'Nobody' }, undefined],
    ['not json', undefined],
    [[1, 2], undefined],
  ];
  for (const [value, expected] of agents) {
    const text = typeof value === 'string' ? value : JSON.stringify(value);
    assert.deepEqual(plain(l.launchParams('?actor=' + encodeURIComponent(text))).actor, expected, text);
  }
  assert.deepEqual(plain(l.launchParams('?registration=nope&activity_id=no%20iri&endpoint=javascript:x')), {});
  assert.deepEqual(plain(l.lmsAgent('u42', 'Doe, Jane', 'https://lms.example')), { account: { homePage: 'https://lms.example', name: 'u42' }, name: 'Doe, Jane' });
  assert.equal(l.lmsAgent('', 'x', 'https://lms.example'), null);
});

test('a return address is followed only when it is http(s) once parsed, whatever its case or padding', () => {
  const base = 'https://lms.example/courses/c1/index.html?endpoint=x';
  for (const [text, expected] of [
    ['https://lms.example/back?x=1', 'https://lms.example/back?x=1'],
    ['HTTP://LMS.example/Back', 'http://lms.example/Back'],
    ['../done.html', 'https://lms.example/courses/done.html'],
    ['javascript:alert(1)', ''],
    ['JaVaScRiPt:alert(1)', ''],
    [' \tjava\nscript:alert(1)', ''],
    ['data:text/html,<script>alert(1)</script>', ''],
    ['vbscript:msgbox(1)', ''],
    ['file:///etc/passwd', ''],
    ['blob:https://lms.example/0f4e', ''],
    ['http://[bad', ''],
    ['', ''],
    [{ href: 'https://lms.example/' }, ''],
  ]) assert.equal(l.returnAddress(text, base), expected, JSON.stringify(text));
  // a relative address in a course opened from its folder is a file: address
  assert.equal(l.returnAddress('back.html', 'file:///tmp/course/index.html'), '');
});

// Each case: the record an LMS holds, what the session holds now, and what is written.
const R = (o) => ({ completion: '', success: '', score: null, progress: null, visited: [], answers: [], ...o });
test('the record never goes backwards: each member at the higher of stored and now', () => {
  for (const [name, stored, now, expected] of [
    ['nothing stored: the session as it is', null, R({ completion: 'incomplete', score: 0, visited: [0], answers: [false] }),
      R({ completion: 'incomplete', score: 0, visited: [0], answers: [false] })],
    ['passed after a relaunch answered wrong: score 100, pages seen and the right answer kept',
      R({ completion: 'completed', success: 'passed', score: 100, progress: 1, visited: [0, 1, 2], answers: [true] }),
      R({ completion: 'incomplete', success: 'failed', score: 0, progress: 1 / 3, visited: [0], answers: [false] }),
      R({ completion: 'completed', success: 'passed', score: 100, progress: 1, visited: [0, 1, 2], answers: [true] })],
    ['failed becomes passed; a higher score and more pages win',
      R({ completion: 'completed', success: 'failed', score: 50, progress: 0.5, visited: [1], answers: [true, false] }),
      R({ completion: 'completed', success: 'passed', score: 100, progress: 0.75, visited: [0, 2], answers: [true, true] }),
      R({ completion: 'completed', success: 'passed', score: 100, progress: 0.75, visited: [0, 1, 2], answers: [true, true] })],
    ['answers merge one by one: right over wrong over none',
      R({ answers: [true, false, undefined, undefined] }), R({ answers: [false, undefined, false, undefined] }),
      R({ answers: [true, false, false, undefined] })],
    ['a score of 0 counts; none stored is below it', R({ score: null }), R({ score: 0 }), R({ score: 0 })],
    ['no score now keeps the stored one', R({ score: 40 }), R({ score: null }), R({ score: 40 })],
    ['incomplete never replaces completed', R({ completion: 'completed' }), R({ completion: 'incomplete' }), R({ completion: 'completed' })],
    ['values outside the vocabularies count as none', R({ completion: 'unknown', success: 'unknown' }),
      R({ completion: 'not attempted' }), R()],
    ['a missing member of either side', { success: 'passed' }, { visited: [3] }, R({ success: 'passed', visited: [3] })],
  ]) {
    assert.deepEqual(plain(l.mergeRecords(stored, now)), plain(expected), name);
    // merging is symmetric: the order of the two never matters
    assert.deepEqual(plain(l.mergeRecords(now, stored)), plain(expected), `${name} (swapped)`);
  }
});

test('SCORM 1.2 lesson status to the record and back: a verdict says more than a completion', () => {
  for (const [status, record, back] of [
    ['passed', { completion: 'completed', success: 'passed' }, 'passed'],
    ['failed', { completion: '', success: 'failed' }, 'failed'],
    ['completed', { completion: 'completed', success: '' }, 'completed'],
    ['incomplete', { completion: 'incomplete', success: '' }, 'incomplete'],
    ['browsed', { completion: 'incomplete', success: '' }, 'incomplete'],
    ['not attempted', { completion: '', success: '' }, ''],
    ['', { completion: '', success: '' }, ''],
  ]) {
    assert.deepEqual(plain(l.recordOfLessonStatus(status)), record, status);
    assert.equal(l.lessonStatusOf(record), back, status);
  }
  // completed, then failed by an assessment switched on later: the verdict shows
  const merged = l.mergeRecords(l.recordOfLessonStatus('completed'), { success: 'failed' });
  assert.equal(l.lessonStatusOf(merged), 'failed');
  assert.equal(l.lessonStatusOf(l.mergeRecords(l.recordOfLessonStatus('passed'), l.recordOfLessonStatus('failed'))), 'passed');
});

// ---- the record kept in an LRS (cmi5 and plain xAPI) ----------------------------------------
test('what an LRS is told over the record it holds: verdicts only upward, completed once, the score never lower', () => {
  const rec = (completion, success, score, answers = []) => ({ completion, success, score, progress: null, visited: [], answers });
  // [case, held, now, verdict sent, completed sent, score reported]
  for (const [name, held, now, verdict, completed, score] of [
    ['a first verdict', rec('', '', null), { success: 'failed', score: 40 }, 'failed', false, 40],
    ['failed, then passed', rec('', 'failed', 40), { success: 'passed', score: 80 }, 'passed', false, 80],
    ['failed again, even higher', rec('', 'failed', 40), { success: 'failed', score: 60 }, '', false, 60],
    ['failed after passed', rec('completed', 'passed', 100), { success: 'failed', score: 50 }, '', false, 100],
    ['passed again', rec('completed', 'passed', 100), { success: 'passed', score: 100 }, '', false, 100],
    ['passed over a higher stored score keeps it', rec('', 'failed', 90), { success: 'passed', score: 80 }, 'passed', false, 90],
    ['a first completed', rec('incomplete', '', null), { completion: 'completed' }, '', true, null],
    ['completed again', rec('completed', '', null), { completion: 'completed' }, '', false, null],
  ]) {
    const report = l.lrsReport(held, now);
    assert.deepEqual([report.verdict, report.completed, report.score], [verdict, completed, score], name);
    // once sent, the same again says nothing new
    const again = l.lrsReport(report.record, now);
    assert.deepEqual([again.verdict, again.completed], ['', false], `${name}, sent twice`);
  }
  // a right answer of the record stays right when this try is wrong
  assert.deepEqual(plain(l.lrsReport(rec('', '', 50, [true, false]), { answers: [false, true] }).record.answers), [true, true]);
});

test('the record as a State API document reads back; a foreign or damaged one is none', () => {
  const record = { completion: 'completed', success: 'failed', score: 50, progress: null, visited: [0, 2, 7], answers: [true, undefined, false] };
  const text = l.recordDocument(record, 2, 8, 3);
  assert.deepEqual(JSON.parse(text), { record: 'v2|8|FC|3|cf|1-0', page: 3, score: 50 });
  const back = plain(l.readRecordDocument(text, 8, 3));
  assert.deepEqual(back, { record: { ...plain(record), answers: [true, null, false] }, page: 2 });
  // no answer yet: no score
  assert.equal(JSON.parse(l.recordDocument({ visited: [0] }, 0, 2, 1)).score, undefined);
  assert.equal(l.readRecordDocument(l.recordDocument({ visited: [0] }, 0, 2, 1), 2, 1).record.score, null);
  for (const bad of ['', 'null', '{', '[]', '42', '{"record":5}', JSON.stringify({ record: 'v2|9|FC|3|cf|1-0', page: 1 }),
    JSON.stringify({ record: 'v2|8|FC|2|cf|1', page: 1 })]) {
    assert.equal(l.readRecordDocument(bad, 8, 3), null, bad);
  }
  // a page or score out of range is left out, the rest kept
  const odd = plain(l.readRecordDocument(JSON.stringify({ record: 'v2|8|FC|3|cf|1-0', page: 9, score: 101 }), 8, 3));
  assert.deepEqual([odd.page, odd.record.score, odd.record.visited], [-1, null, [0, 2, 7]]);
  // what an earlier player kept of a cmi5 registration: the verdicts it sent
  for (const [sent, statuses] of [[{ completed: true, failed: true, passed: true }, ['completed', 'passed']],
    [{ failed: true }, ['', 'failed']], [null, ['', '']], ['junk', ['', '']]]) {
    const r = l.recordOfSentVerdicts(sent);
    assert.deepEqual([r.completion, r.success], statuses, JSON.stringify(sent));
  }
});

test('the learner the course asks for: name and e-mail address checked, the agent from them', () => {
  for (const [name, email, problems] of [
    ['Ann Lee', 'ann@example.com', ['', '']],
    ['  Ann  ', '  ann@mail.example.org ', ['', '']],
    ['', 'ann@example.com', ['whoNeedName', '']],
    ['   ', 'ann@example.com', ['whoNeedName', '']],
    ['Ann', '', ['', 'whoBadEmail']],
    ['Ann', 'ann@example', ['', 'whoBadEmail']],
    ['Ann', 'ann example@x.org', ['', 'whoBadEmail']],
    ['Ann', 'ann@@example.com', ['', 'whoBadEmail']],
    ['Ann', 'ann@example..com', ['', 'whoBadEmail']],
    [null, undefined, ['whoNeedName', 'whoBadEmail']],
  ]) {
    const p = l.learnerProblems(name, email);
    assert.deepEqual([p.name, p.email], problems, `${name} / ${email}`);
    const agent = l.typedAgent(name, email);
    assert.equal(agent === null, problems.some((x) => x), `${name} / ${email}`);
  }
  assert.deepEqual(plain(l.typedAgent('  Ann  ', ' ann@example.com ')), { name: 'Ann', mbox: 'mailto:ann@example.com' });
});

test('which answer the record keeps: right stays right by default; with first-answer scoring the first one, restored ones too', () => {
  for (const [earlier, later, byDefault, firstOnly] of [
    [undefined, false, false, false],
    [undefined, true, true, true],
    [false, true, true, false],
    [true, false, true, true],
    [false, false, false, false],
  ]) {
    assert.equal(l.keptAnswer(earlier, later, false), byDefault, `default ${earlier} then ${later}`);
    assert.equal(l.keptAnswer(earlier, later, true), firstOnly, `first only ${earlier} then ${later}`);
  }
  // over a relaunch: the stored record's answers are the first ones, whichever side they are on
  const stored = R({ answers: [false, undefined, true] });
  const now = R({ answers: [true, true, false] });
  assert.deepEqual(plain(l.mergeRecords(stored, now, true).answers), [false, true, true]);
  assert.deepEqual(plain(l.mergeRecords(stored, now, false).answers), [true, true, true]);
});

test('reported quiz names: from the hotspot id, the positional key when it has none usable or another quiz took it', () => {
  const taken = new Set();
  assert.equal(l.quizRef('h3k9a0b1c', 'slide2_hotspot1', taken), 'quiz-h3k9a0b1c');
  assert.equal(l.quizRef('h3k9a0b1c', 'slide4_hotspot1', taken), 'slide4_hotspot1', 'a repeated id');
  for (const bad of [undefined, '', 'has space', 7, 'x'.repeat(65), '-lead']) {
    assert.equal(l.quizRef(bad, 'slide5_hotspot2', new Set()), 'slide5_hotspot2', String(bad));
  }
  // SCORM 1.2: an identifier as it is; SCORM 2004: a URN
  assert.equal(l.interactionId('quiz-s3-2', '1.2'), 'quiz-s3-2');
  assert.equal(l.interactionId('quiz-s3-2', '2004'), 'urn:velmora:quiz-s3-2');
  assert.match(l.interactionId('slide1_hotspot1', '2004'), /^urn:[a-z0-9][a-z0-9-]{1,31}:[A-Za-z0-9()+,\-.:=@;$_!*'%/?#]+$/i);
});

test('an interaction description: language delimiter, at most 250 characters, never half a character pair', () => {
  const smile = '\u{1f600}';
  for (const [text, tag, expected] of [
    ['Which  sign\nmeans stop? ', 'fr', '{lang=fr}Which sign means stop?'],
    ['Q?', 'pt-BR', '{lang=pt-BR}Q?'],
    ['{not a delimiter}', 'en', '{lang=en} {not a delimiter}'],
    ['Q?', 'not a tag!', 'Q?'],
    ['   ', 'en', ''],
    ['a'.repeat(300), 'en', '{lang=en}' + 'a'.repeat(241)],
    // 9 + 240 units leave one: the pair that follows does not fit whole
    ['a'.repeat(240) + smile + 'b', 'en', '{lang=en}' + 'a'.repeat(240)],
    [smile.repeat(200), 'ja', '{lang=ja}' + smile.repeat(120)],
  ]) {
    const out = l.localizedString(text, tag, 250);
    assert.equal(out, expected, JSON.stringify(text).slice(0, 40));
    assert.ok(out.length <= 250);
    assert.ok(!/[\ud800-\udbff]$/.test(out), 'no lone high surrogate at the end');
  }
});
