// Shared pieces of the package tests: small images and PDFs, a folder served over HTTP
// holding a Course player, an LMS harness page with scorm-again's SCORM 1.2 API, a
// checking LRS, and a reader for saved ZIP archives.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, readFileSync, copyFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { createRequire } from 'node:module';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { before, after } from 'node:test';
import { ROOT, tempDir, launch } from './browser.mjs';
import { encodeRgbPng } from '../fixtures/png.mjs';
import { serve } from './server.mjs';
import { stateApi, isState } from './real-lrs.mjs';

const require = createRequire(import.meta.url);
const JSZip = require('jszip');
const validateStatement = require('xapi-validation').default;

// ---- fixtures ------------------------------------------------------------------------
// An RGB PNG filled with a colour, with a diagonal band so images differ by `seed`.
export function pngBytes(width, height, [r, g, b], seed = 0) {
  const row = 1 + width * 3;
  const raw = Buffer.alloc(row * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const o = y * row + 1 + x * 3;
      const band = ((x + y + seed * 7) % 97) < 8;
      raw[o] = band ? 255 - r : r;
      raw[o + 1] = band ? 255 - g : g;
      raw[o + 2] = band ? 255 - b : b;
    }
  }
  return encodeRgbPng(width, height, raw, 1);
}

export function pngDataUrl(width, height, rgb, seed) {
  return 'data:image/png;base64,' + pngBytes(width, height, rgb, seed).toString('base64');
}

// A PDF with one page per text; each page's text becomes the slide's transcript.
export async function pdfBytes(texts) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const text of texts) {
    const page = doc.addPage([400, 300]);
    page.drawText(text, { x: 20, y: 150, size: 14, font });
  }
  return Buffer.from(await doc.save());
}

// ---- served folders ------------------------------------------------------------------
const SCORM12_JS = join(ROOT, 'node_modules', 'scorm-again', 'dist', 'scorm12.min.js');

// Page script that records every call of window.API with the error code that follows it.
export const TRACE_API_CALLS = `window.trace = [];
const getErr = API.LMSGetLastError.bind(API);
for (const m of ['LMSInitialize', 'LMSFinish', 'LMSGetValue', 'LMSSetValue', 'LMSCommit']) {
  const orig = API[m].bind(API);
  API[m] = (...a) => { const ret = orig(...a); trace.push({ m, a, ret, err: getErr() }); return ret; };
}`;

// The harness stands for the LMS: it holds the API, records every call, and shows the
// course in a same-origin frame (or opens it).
export const HARNESS_HTML = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>LMS</title><script src="scorm12.min.js"></script>
<script>
window.API = new Scorm12API({ logLevel: 4 });
${TRACE_API_CALLS}
</script></head>
<body><iframe id="course" style="width:1000px;height:700px;border:0"></iframe>
<script>
const q = new URLSearchParams(location.search);
if (q.get('src')) document.getElementById('course').src = q.get('src');
</script></body></html>`;

// Writes `files` (name → text or bytes) into a new folder with the harness and serves it.
export async function servePackage(files, prefix = 'pkg-') {
  const dir = tempDir(prefix);
  for (const [name, body] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), body);
  }
  writeFileSync(join(dir, 'harness.html'), HARNESS_HTML);
  copyFileSync(SCORM12_JS, join(dir, 'scorm12.min.js'));
  const server = await serve(dir);
  return { dir, ...server };
}

// One browser for a test file (launched before its tests, closed after them with every
// package served through `serve`).
export function playerBrowser(launchOptions) {
  const suite = { env: null, servers: [] };
  before(async () => { suite.env = await launch(launchOptions); });
  after(async () => {
    for (const s of suite.servers) await s.close();
    await suite.env?.close();
  });
  suite.serve = async (files, prefix) => {
    const pkg = await servePackage(files, prefix);
    suite.servers.push(pkg);
    return pkg;
  };
  return suite;
}

// Critical and serious accessibility faults that axe-core finds in the page, one line each.
const AXE = join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');

export async function axeFaults(page) {
  // evaluated by the test rather than added as a script element, which the player's
  // Content-Security-Policy refuses
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(`${readFileSync(AXE, 'utf8')}\n;0`);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations
    .filter((v) => v.impact === 'critical' || v.impact === 'serious')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// ---- the LRS ---------------------------------------------------------------------------
// Accepts statements at <base>/xapi/statements (one, or a batch in an array), checks the
// version and auth headers and each statement, keeps what arrived (valid or not, one
// entry per statement) and answers 400 to a request with an invalid one.
// The learner's record goes to its State API (real-lrs.mjs stateApi), kept apart in
// `documents`.
export async function startLrs({ auth = null } = {}) {
  const received = [];
  const documents = new Map();
  const state = stateApi(documents);
  const server = createServer((req, res) => {
    if (isState(req)) {
      const chunks = [];
      req.on('data', (d) => chunks.push(d));
      req.on('end', () => state(req, res, Buffer.concat(chunks)));
      return;
    }
    const cors = {
      'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Headers': 'Content-Type, Authorization, X-Experience-API-Version',
      'Access-Control-Allow-Methods': 'POST, OPTIONS',
    };
    if (req.method === 'OPTIONS') { res.writeHead(204, cors).end(); return; }
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      // one statement, or a batch of them in one array; one entry per statement
      let parsed;
      try { parsed = JSON.parse(body); } catch { parsed = null; }
      const batch = Array.isArray(parsed) && parsed.length ? parsed : [parsed];
      let refused = false;
      for (const stmt of batch) {
        const entry = { method: req.method, path: req.url, headers: req.headers, body, problems: [] };
        if (stmt === null) entry.problems.push('body is not JSON');
        else entry.problems.push(...validateStatement(stmt).map((w) => JSON.stringify(w)));
        if (req.headers['x-experience-api-version'] !== '1.0.3') entry.problems.push('version header');
        if (auth !== null && req.headers.authorization !== auth) entry.problems.push('auth header');
        if (req.headers['content-type'] !== 'application/json') entry.problems.push('content type');
        if (req.method !== 'POST' || req.url !== '/xapi/statements') entry.problems.push(`${req.method} ${req.url}`);
        entry.statement = stmt;
        received.push(entry);
        if (entry.problems.length) refused = true;
      }
      if (refused) res.writeHead(400, cors).end(JSON.stringify(received.slice(-batch.length).flatMap((e) => e.problems)));
      else res.writeHead(200, { ...cors, 'Content-Type': 'application/json' }).end(JSON.stringify(batch.map((s) => s.id)));
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}`;
  const close = () => new Promise((r) => {
    server.close(r);
    server.closeAllConnections();
  });
  return { endpoint: `${base}/xapi`, received, documents, close };
}

// Answers the form in which the player asks who is taking the course, when it shows.
export async function giveLearner(page, name = 'Ann Lee', email = 'ann@example.com') {
  if (!(await page.isVisible('#whoDialog'))) return false;
  await page.fill('#whoNameInput', name);
  await page.fill('#whoEmailInput', email);
  await page.click('#whoStart');
  await page.waitForSelector('#whoDialog', { state: 'detached' });
  return true;
}

// ---- archives --------------------------------------------------------------------------
// Entry names, the ZIP method of each (from zipinfo) and the contents (through JSZip).
export async function readArchive(path) {
  const bytes = readFileSync(path);
  const zip = await JSZip.loadAsync(bytes);
  const entries = {};
  for (const [name, f] of Object.entries(zip.files)) {
    entries[name] = f.dir ? null : Buffer.from(await f.async('uint8array'));
  }
  const methods = {};
  for (const line of execFileSync('zipinfo', ['-l', path], { encoding: 'utf8' }).split('\n')) {
    // -rw----     2.0 fat     1234 bl     1234 stor 24-Jan-01 00:00 name
    const m = /^[-d]\S+\s+\S+\s+\S+\s+\d+\s+\S+\s+\d+\s+(\S+)\s+\S+\s+\S+\s(.*)$/.exec(line);
    if (m) methods[m[2]] = m[1];
  }
  const test = execFileSync('unzip', ['-t', '-q', path], { encoding: 'utf8' });
  return { names: Object.keys(zip.files), entries, methods, test };
}

// ---- players made in Node ----------------------------------------------------------------
// The course data of an exported player (its JSON block), and the same page with that
// data changed by `edit` (which gets the data and returns it).
const COURSE_DATA = /(<script type="application\/json" id="velmora-course">)([^<]*)(<\/script>)/;

export function courseData(html) {
  const m = COURSE_DATA.exec(html);
  assert.ok(m, 'the page holds the course data');
  return JSON.parse(m[2]);
}

export function editCourseData(html, edit) {
  const data = edit(courseData(html));
  return html.replace(COURSE_DATA, (all, open, old, close) => open + JSON.stringify(data).replace(/</g, '\\u003c') + close);
}

export function quizHotspot(x, y, { correct = [true, false], answerType = 'single', label = '', question = 'Q?', id } = {}) {
  return {
    ...(id ? { id } : {}), x, y, label, type: 'quiz', videoType: 'youtube', videoSrc: '', videoTitle: '', textContent: '',
    question, answerType, options: correct.map((c, i) => ({ text: `opt${i}`, correct: c })),
    feedbackCorrect: '', feedbackIncorrect: '',
  };
}

// The player's option record as an export writes it (export/records.js packageOptions), for
// a web course: its rules (no assessment unless given) and, when given, the author's LRS
// ({ endpoint, auth, activityId }).
export function webOptions(lrs = null, rules = {}) {
  const options = { packageFor: 'web', activityId: '', rules: { completion: 'lastpage', assessment: false, passPercent: 80, ...rules }, lrs: null };
  return lrs ? withLrs(options, lrs) : options;
}

// An option record with the author's LRS ({ endpoint, auth, activityId }) beside what it reports to.
export function withLrs(options, { endpoint, auth, activityId = '' }) {
  return { ...options, activityId, lrs: { endpoint, auth } };
}

// The same for a cmi5 package: the launch names the LRS.
export function cmi5Options(activityId, rules = {}) {
  return { packageFor: 'cmi5', activityId, rules: { completion: 'lastpage', assessment: false, passPercent: 80, ...rules }, lrs: null };
}

// A course of `hotspots.length` pages (hotspots[i] lists page i's hotspots) as the
// generator writes it for the given transition and options.
export function coursePlayer(generateViewerHtml, options) {
  return coursePackage(generateViewerHtml, { ...options, inline: true })['index.html'];
}

const COLOURS = [[200, 60, 60], [60, 160, 60], [60, 60, 200], [200, 200, 60]];

// The files of such a course as an export lays them out: index.html, and unless `inline`
// the slide images under slides/ (`size` gives each one's pixel size, by page index) and,
// with `thumbs`, their placeholders under thumbs/ (32 px wide, the slide's colour).
// `options`: the player's option record (webOptions, cmi5Options, lms-kit's scormOn), none
// for a course that reports nowhere.
export function coursePackage(generateViewerHtml, {
  hotspots, anim = 'none', options, title = 'Course', transcripts = {}, inline = false, size = () => [160, 90], language,
  thumbs = false,
}) {
  const files = {};
  const images = {};
  const sizes = {};
  const thumbMap = {};
  const pages = hotspots.map((list, i) => {
    const [w, h] = size(i);
    const name = `p${i}.png`;
    const png = pngBytes(w, h, COLOURS[i % COLOURS.length], i);
    if (inline) images[String(i)] = 'data:image/png;base64,' + png.toString('base64');
    else {
      files[`slides/${name}`] = png;
      images[String(i)] = `slides/${name}`;
    }
    if (thumbs && !inline) {
      files[`thumbs/${i + 1}.png`] = pngBytes(32, Math.max(1, Math.round((32 * h) / w)), COLOURS[i % COLOURS.length], i);
      thumbMap[String(i)] = `thumbs/${i + 1}.png`;
    }
    sizes[String(i)] = [w, h];
    const type = i === 0 ? 'cover' : i === hotspots.length - 1 ? 'back' : 'single';
    return { type, slides: [{ index: i, filename: name, hotspots: list, transcript: transcripts[i] || '' }] };
  });
  const manifest = { title, subtitle: '', animation: anim, pages };
  files['index.html'] = generateViewerHtml(title, '', manifest, images, anim, options, transcripts,
    inline ? (language ? { language } : undefined) : { sizes, language, ...(thumbs ? { thumbs: thumbMap } : {}) });
  return files;
}
