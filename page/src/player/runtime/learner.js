// Learner-record helpers of the Course player without any page access: the rule that
// keeps the learner's record from going backwards, the resume record kept in suspend
// data, SCORM 1.2 and 2004 time formats, quiz responses, and the xAPI launch parameters,
// actor and statements address, and the return address of a launch.

// A SCORM 1.2 LMS keeps at most this many characters of suspend data (SCORM 2004: 64000).
export const SUSPEND_LIMIT = 4096;
const SUSPEND_VERSION = 'v2';
const CHOICES_VERSION = 'v3';
const B64URL = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
// A page turn reaches the LMS's or LRS's store within this time (a change of the record at
// once, and whatever waits when the page is hidden).
export const PAGE_TURN_SAVE_MS = 10000;

// ---- the learner's record -------------------------------------------------------------
// What an LMS or LRS keeps of one learner in one course:
//   completion '' | 'incomplete' | 'completed',  success '' | 'failed' | 'passed',
//   score: the quiz percentage 0-100 or null,      progress: share of pages seen 0-1 or null,
//   visited: page indices,                        answers: per quiz in course order, true
//   right, false wrong, undefined not answered.
// The record never goes backwards: what is written is the stored record merged with what
// the session now holds, each member at the higher of the two. Which answer of a quiz
// counts is keptAnswer's rule.
const COMPLETION_RANK = { '': 0, incomplete: 1, completed: 2 };
const SUCCESS_RANK = { '': 0, failed: 1, passed: 2 };

const higherOf = (rank, a, b) => ((rank[b] || 0) > (rank[a] || 0) ? b : rank[a] ? a : '');
const higherNumber = (a, b) => (typeof a !== 'number' ? (typeof b === 'number' ? b : null) : typeof b === 'number' && b > a ? b : a);

export function betterAnswer(a, b) {
  return a === true || b === true ? true : a === false || b === false ? false : undefined;
}

// The one rule for which answer of a quiz the record keeps, given the answer it holds
// (`earlier`, undefined when none; one read back from the LMS counts as given) and a new
// one. By default an answer once right stays right, whatever a later try gives. With
// "score the first answer only" (`firstOnly`) the first answer is kept: later tries show
// their feedback to the learner but change neither the score nor the stored result.
export function keptAnswer(earlier, later, firstOnly) {
  if (firstOnly) return earlier === true || earlier === false ? earlier : betterAnswer(undefined, later);
  return betterAnswer(earlier, later);
}

// The options chosen that go with the answer kept (`kept`): the later answer's when it is the
// one kept, else the earlier one's; undefined when neither gave it.
function keptResponse(kept, earlier, earlierChoice, later, laterChoice, firstOnly) {
  const firstStays = firstOnly && (earlier === true || earlier === false);
  if (!firstStays && later === kept && Array.isArray(laterChoice)) return laterChoice;
  return earlier === kept && Array.isArray(earlierChoice) ? earlierChoice : undefined;
}

export function mergeRecords(stored, now, firstOnly) {
  const s = stored || {};
  const n = now || {};
  const visited = new Set([...(s.visited || []), ...(n.visited || [])]);
  const sa = s.answers || [];
  const na = n.answers || [];
  const sr = s.responses || [];
  const nr = n.responses || [];
  const answers = [];
  const responses = [];
  for (let i = 0; i < Math.max(sa.length, na.length); i++) {
    answers.push(keptAnswer(sa[i], na[i], firstOnly));
    responses.push(keptResponse(answers[i], sa[i], sr[i], na[i], nr[i], firstOnly));
  }
  return {
    completion: higherOf(COMPLETION_RANK, s.completion, n.completion),
    success: higherOf(SUCCESS_RANK, s.success, n.success),
    score: higherNumber(s.score, n.score),
    progress: higherNumber(s.progress, n.progress),
    visited: [...visited].sort((a, b) => a - b),
    answers,
    // the options chosen, where an answer kept has them
    ...(responses.some(Array.isArray) ? { responses } : {}),
  };
}

// SCORM 1.2 keeps one lesson status: a verdict says more than a completion.
export function lessonStatusOf(record) {
  if (record.success) return record.success;
  return record.completion;
}

export function recordOfLessonStatus(status) {
  if (status === 'passed') return { completion: 'completed', success: 'passed' };
  if (status === 'failed') return { completion: '', success: 'failed' };
  if (status === 'completed') return { completion: 'completed', success: '' };
  // "browsed" stands where "incomplete" does: a start never writes over it
  if (status === 'incomplete' || status === 'browsed') return { completion: 'incomplete', success: '' };
  return { completion: '', success: '' };
}

// Visited pages as a bit set, six pages per character.
function packBits(flags) {
  let out = '';
  for (let i = 0; i < flags.length; i += 6) {
    let n = 0;
    for (let b = 0; b < 6; b++) if (flags[i + b]) n |= 1 << b;
    out += B64URL[n];
  }
  return out;
}

function unpackBits(text, count) {
  const flags = [];
  for (let i = 0; i < count; i++) {
    const n = B64URL.indexOf(text[Math.floor(i / 6)]);
    if (n < 0) return null;
    flags.push((n >> (i % 6) & 1) === 1);
  }
  return flags;
}

// The record's statuses in suspend data: one character each, as some LMSs answer "" for
// the status elements.
const COMPLETION_MARKS = { '': '-', incomplete: 'i', completed: 'c' };
const SUCCESS_MARKS = { '': '-', failed: 'f', passed: 'p' };
const markOf = (marks, c) => Object.keys(marks).find((k) => marks[k] === c);

// The options chosen in each answer: per quiz the chosen option indices as a bit set (six
// options per character), quizzes apart by ".", those without a choice empty (trailing
// ones left out).
function packChoices(responses, quizCount) {
  const parts = [];
  for (let i = 0; i < quizCount; i++) {
    const r = responses[i];
    if (!Array.isArray(r)) {
      parts.push('');
      continue;
    }
    const flags = [];
    for (const n of r) if (Number.isInteger(n) && n >= 0 && n < 600) flags[n] = true;
    // "A" stands for a choice of no option at all (a multiple-choice answer left empty)
    parts.push(packBits(Array.from(flags, Boolean)) || 'A');
  }
  return parts.join('.').replace(/\.+$/, '');
}

function unpackChoices(text, quizCount) {
  const parts = text === '' ? [] : text.split('.');
  if (parts.length > quizCount) return null;
  const out = [];
  for (let i = 0; i < quizCount; i++) {
    const part = parts[i] || '';
    if (part === '') {
      out.push(undefined);
      continue;
    }
    const flags = unpackBits(part, part.length * 6);
    if (!flags) return null;
    out.push(flags.map((f, n) => (f ? n : -1)).filter((n) => n >= 0));
  }
  return out;
}

// Resume record: "v2|<page count>|<visited bits>|<quiz count>|<statuses>|<answers>",
// statuses as completion and success marks, answers one character per quiz in course
// order: "1" right, "0" wrong, "-" not answered (trailing ones left out). The page and
// quiz counts tell a record of another course apart. Where the options chosen in the
// answers are known (`status.responses`), the record is "v3|…|<answers>|<choices>" with
// them last (packChoices). When it would not fit, the choices are left out first, then
// the visited pages (the statuses and answers still fit). Earlier players wrote
// "v1|<page count>|<visited bits>|<quiz count>|<answers>" and v2; those still read back.
export function encodeSuspend(visited, pageCount, answers, limit = SUSPEND_LIMIT, status = {}) {
  const flags = [];
  for (let i = 0; i < pageCount; i++) flags.push(!!visited[i]);
  const marks = answers.map((a) => (a === true ? '1' : a === false ? '0' : '-')).join('').replace(/-+$/, '');
  const statuses = COMPLETION_MARKS[status.completion || ''] + SUCCESS_MARKS[status.success || ''];
  const choices = packChoices(status.responses || [], answers.length);
  const bits = packBits(flags);
  const tries = [
    choices && [CHOICES_VERSION, pageCount, bits, answers.length, statuses, marks, choices],
    [SUSPEND_VERSION, pageCount, bits, answers.length, statuses, marks],
  ];
  for (const t of tries) if (t && t.join('|').length <= limit) return t.join('|');
  return [SUSPEND_VERSION, pageCount, '', answers.length, statuses, marks].join('|').slice(0, limit);
}

// The record back as { visited: [page index...], answers: [true|false|undefined...],
// completion, success }, or null when the text is not a record of this course. Never throws.
export function decodeSuspend(text, pageCount, quizCount) {
  const parts = String(text == null ? '' : text).split('|');
  let statuses = '--';
  let responses = [];
  if (parts[0] === CHOICES_VERSION) {
    responses = parts.length === 7 ? unpackChoices(parts.pop(), quizCount) : null;
    if (!responses) return null;
    parts[0] = SUSPEND_VERSION;
  }
  if (parts.length === 6 && parts[0] === SUSPEND_VERSION) statuses = parts.splice(4, 1)[0];
  else if (parts.length !== 5 || parts[0] !== 'v1') return null;
  const completion = markOf(COMPLETION_MARKS, statuses[0]);
  const success = markOf(SUCCESS_MARKS, statuses[1]);
  if (statuses.length !== 2 || completion === undefined || success === undefined) return null;
  if (parts[1] !== String(pageCount) || parts[3] !== String(quizCount)) return null;
  if (!/^[-01]*$/.test(parts[4]) || parts[4].length > quizCount) return null;
  const visited = [];
  if (parts[2] !== '') {
    if (parts[2].length !== Math.ceil(pageCount / 6)) return null;
    const flags = unpackBits(parts[2], pageCount);
    if (!flags) return null;
    flags.forEach((f, i) => { if (f) visited.push(i); });
  }
  const answers = [];
  for (let i = 0; i < quizCount; i++) {
    const c = parts[4][i];
    answers.push(c === '1' ? true : c === '0' ? false : undefined);
  }
  // choices only where there is an answer they belong to
  const chosen = answers.map((a, i) => (a === undefined ? undefined : responses[i]));
  return { visited, answers, completion, success, ...(chosen.some(Array.isArray) ? { responses: chosen } : {}) };
}

// A page index from cmi.core.lesson_location, or -1.
export function decodeLocation(text, pageCount) {
  const s = String(text == null ? '' : text);
  if (!/^\d{1,6}$/.test(s)) return -1;
  const i = Number(s) - 1;
  return i >= 0 && i < pageCount ? i : -1;
}

const pad2 = (n) => (n < 10 ? '0' : '') + n;

// CMITimespan: HHHH:MM:SS.SS (hours at least two digits, at most 9999).
export function cmiTimespan(ms) {
  const cs = Math.max(0, Math.round(Number(ms) / 10) || 0);
  const hours = Math.min(9999, Math.floor(cs / 360000));
  const rest = hours === 9999 ? Math.min(cs - hours * 360000, 359999) : cs - hours * 360000;
  const min = Math.floor(rest / 6000);
  const sec = Math.floor((rest % 6000) / 100);
  return pad2(hours) + ':' + pad2(min) + ':' + pad2(sec) + '.' + pad2(rest % 100);
}

// CMITime: the local time of day, HH:MM:SS.
export function cmiTime(date) {
  return pad2(date.getHours()) + ':' + pad2(date.getMinutes()) + ':' + pad2(date.getSeconds());
}

// ISO 8601 duration as SCORM 2004 and xAPI take it: PT#H#M#S, seconds to 1/100.
export function isoDuration(ms) {
  const cs = Math.max(0, Math.round(Number(ms) / 10) || 0);
  const h = Math.floor(cs / 360000);
  const m = Math.floor((cs % 360000) / 6000);
  const sec = (cs % 6000) / 100;
  return 'PT' + (h ? h + 'H' : '') + (h || m ? m + 'M' : '') + sec + 'S';
}

// ISO 8601 time of an instant in UTC to 1/100 s (a SCORM 2004 timestamp; the zone may
// only follow a fraction of a second there).
export function isoTime(date) {
  return date.toISOString().replace(/(\.\d\d)\d*Z$/, '$1Z');
}

// Option n is "a", "b", ... as SCORM 1.2 writes a choice; null past "z".
export function choiceId(n) {
  return n >= 0 && n < 26 ? String.fromCharCode(97 + n) : null;
}

// The key of a quiz: its slide's position and its own place on that slide, both from 1.
export function quizKey(slideIndex, hotspotIndex) {
  const n = (v) => (typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : NaN) + 1;
  return 'slide' + n(slideIndex) + '_hotspot' + n(hotspotIndex);
}

// The name a quiz is reported under (SCORM interactions, xAPI activities): "quiz-" and
// its hotspot's id, which stays the same when the author reorders slides and exports
// again; a hotspot without a usable id, or one whose id an earlier quiz has (`taken`, a
// Set of the names given so far), keeps its positional key.
export function quizRef(hotspotId, key, taken) {
  const ok = typeof hotspotId === 'string' && /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/.test(hotspotId);
  const ref = ok && !taken.has('quiz-' + hotspotId) ? 'quiz-' + hotspotId : key;
  taken.add(ref);
  return ref;
}

// cmi.interactions.n.id of a quiz: SCORM 1.2 takes the name as it is (an identifier
// without spaces); SCORM 2004 wants a URI, so the name goes into a URN.
export function interactionId(ref, version) {
  return version === '2004' ? 'urn:velmora:' + ref : ref;
}

// `text` in at most `max` UTF-16 units, cut between characters (never inside a pair).
export function cutUnits(text, max) {
  let out = '';
  for (const ch of String(text == null ? '' : text)) {
    if (out.length + ch.length > max) break;
    out += ch;
  }
  return out;
}

// A SCORM 2004 localized string (cmi.interactions.n.description): the text in the
// course's language, "{lang=<tag>}" first, the whole at most `max` (250) characters. A
// text that would itself begin with "{" is moved off it by a space, as an LMS would read
// "{" there as the start of a delimiter. '' for an empty text.
export function localizedString(text, tag, max) {
  let body = String(text == null ? '' : text).trim().replace(/\s+/g, ' ');
  if (!body) return '';
  if (body[0] === '{') body = ' ' + body;
  const lang = /^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$/.test(String(tag)) ? '{lang=' + tag + '}' : '';
  return lang + cutUnits(body, max - lang.length);
}

// <endpoint>/statements with exactly one "/" between them.
export function statementsUrl(endpoint) {
  return String(endpoint == null ? '' : endpoint).trim().replace(/\/+$/, '') + '/statements';
}

// An agent as the launch passes it; older launchers wrap every value in a list.
export function normaliseAgent(value) {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const first = (v) => (Array.isArray(v) ? v[0] : v);
  const agent = {};
  const name = first(value.name);
  if (typeof name === 'string' && name) agent.name = name;
  const mbox = first(value.mbox);
  const sha = first(value.mbox_sha1sum);
  const openid = first(value.openid);
  let account = first(value.account);
  if (account && typeof account === 'object') {
    const homePage = first(account.homePage) || first(account.accountServiceHomePage);
    const accountName = first(account.name) || first(account.accountName);
    account = typeof homePage === 'string' && typeof accountName === 'string' && homePage && accountName
      ? { homePage, name: accountName } : null;
  }
  if (typeof mbox === 'string' && mbox) agent.mbox = /^mailto:/i.test(mbox) ? mbox : 'mailto:' + mbox;
  else if (typeof sha === 'string' && sha) agent.mbox_sha1sum = sha;
  else if (typeof openid === 'string' && openid) agent.openid = openid;
  else if (account) agent.account = account;
  else return null;
  return agent;
}

// endpoint, auth, actor, registration and activity_id from a launch query string.
export function launchParams(search) {
  const out = {};
  let q;
  try {
    q = new URLSearchParams(String(search || ''));
  } catch (e) {
    return out;
  }
  const endpoint = q.get('endpoint');
  if (endpoint && /^https?:\/\//i.test(endpoint.trim())) out.endpoint = endpoint.trim();
  if (q.has('auth')) out.auth = q.get('auth');
  const actor = q.get('actor');
  if (actor) {
    try {
      const agent = normaliseAgent(JSON.parse(actor));
      if (agent) out.actor = agent;
    } catch (e) {
      // not an agent: the course's own actor is used
    }
  }
  const reg = q.get('registration');
  if (reg && /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(reg)) out.registration = reg;
  const activity = q.get('activity_id');
  if (activity && /^[a-z][a-z0-9+.-]*:\S+$/i.test(activity)) out.activityId = activity;
  return out;
}

// The page a launch names to return to, as a whole address, when it is an http(s) one
// (relative ones resolved against `base`); '' for anything else, which could run script
// in the course's page (javascript:), show made-up content (data:) or fail.
export function returnAddress(text, base) {
  if (typeof text !== 'string' || !text.trim()) return '';
  try {
    const url = new URL(text, base);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : '';
  } catch (e) {
    return '';
  }
}

// The learner as the LMS knows them, or null without a student id.
export function lmsAgent(studentId, studentName, homePage) {
  if (!studentId || !homePage) return null;
  const agent = { account: { homePage, name: String(studentId) } };
  if (studentName) agent.name = String(studentName);
  return agent;
}

// ---- the record in an LRS (cmi5 and plain xAPI) ----------------------------------------------
// The learner's record as an xAPI State API document, JSON:
//   { "record": <the resume record above>, "page": <page shown, from 1>, "score": <0-100> }
// ("score" left out while no quiz has an answer).
export function recordDocument(record, page, pageCount, quizCount) {
  const r = mergeRecords(record, null);
  const visited = r.visited.reduce((m, i) => { m[i] = true; return m; }, {});
  const answers = [];
  for (let i = 0; i < quizCount; i++) answers.push(r.answers[i]);
  const doc = { record: encodeSuspend(visited, pageCount, answers, Infinity, r), page: page + 1 };
  if (typeof r.score === 'number') doc.score = r.score;
  return JSON.stringify(doc);
}

// The document back as { record, page } (page an index, -1 when none), or null when it is
// not a record of this course. Never throws.
export function readRecordDocument(text, pageCount, quizCount) {
  let doc;
  try {
    doc = typeof text === 'string' ? JSON.parse(text) : text;
  } catch (e) {
    return null;
  }
  if (!doc || typeof doc !== 'object' || typeof doc.record !== 'string') return null;
  const saved = decodeSuspend(doc.record, pageCount, quizCount);
  if (!saved) return null;
  const record = mergeRecords(saved, null);
  if (typeof doc.score === 'number' && doc.score >= 0 && doc.score <= 100) record.score = doc.score;
  const page = Number.isInteger(doc.page) && doc.page >= 1 && doc.page <= pageCount ? doc.page - 1 : -1;
  return { record, page };
}

// What an LRS is told when the session reaches `now` over the record it holds (`held`):
// a verdict only where it raises the held one (failed once, passed once, never failed
// after passed), completed once, and the score of the merged record, never below the held
// one. `record` is what the LRS holds once these are sent.
export function lrsReport(held, now) {
  const h = mergeRecords(held, null);
  const record = mergeRecords(h, now);
  return {
    verdict: record.success !== h.success ? record.success : '',
    completed: record.completion === 'completed' && h.completion !== 'completed',
    score: record.score,
    record,
  };
}

// The record an earlier player kept of a cmi5 registration: which of completed, passed
// and failed it sent.
export function recordOfSentVerdicts(sent) {
  const s = sent && typeof sent === 'object' ? sent : {};
  return mergeRecords({
    completion: s.completed ? 'completed' : '',
    success: s.passed ? 'passed' : s.failed ? 'failed' : '',
  }, null);
}

// What is wrong with a name and e-mail address the learner typed: the player text to show
// for each ('' when it is fine).
export function learnerProblems(name, email) {
  const n = String(name == null ? '' : name).trim();
  const e = String(email == null ? '' : email).trim();
  return { name: n ? '' : 'whoNeedName', email: /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/.test(e) ? '' : 'whoBadEmail' };
}

// The learner the course asked for as an xAPI agent, or null when the name or the address
// will not do.
export function typedAgent(name, email) {
  const p = learnerProblems(name, email);
  if (p.name || p.email) return null;
  return { name: String(name).trim(), mbox: 'mailto:' + String(email).trim() };
}
