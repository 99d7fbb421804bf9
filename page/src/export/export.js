// Step 5: the course counters, the SCORM and xAPI settings, and the export of the open
// course as one ZIP package (player page, manifests, texts, slide images, videos).
import { $, showMessage } from '../dom.js';
import { state } from '../state.js';
import { t, onLanguageChange } from '../i18n/i18n.js';
import { courseTitle, onStepShown, onEditorReset } from '../shell/shell.js';
import { computePages } from '../model/model.js';
import { viewerHtmlPieces } from '../player/player.js';
import { escHtml } from './escape.js';
import {
  courseManifest, imageMap, indexedTranscripts, scormOptions, xapiOptions, missingVideos, exportStats,
} from './records.js';
import {
  manifestJson, transcriptText, hasTranscriptFile, readmeText, downloadName, checklistHtml,
} from './texts.js';
import { generateScormManifest, manifestIdentifier } from './scorm-manifest.js';
import { utf8Join } from './utf8.js';
import { uniqueSlideNames, imageSize } from './slide-files.js';
import { readExportSettings, applyExportSettings, defaultExportSettings, derivedActivityId } from './settings.js';
import { newProjectId } from '../store/record.js';
import { showExportResult, expectDownload, registerExportResult } from './result.js';

export function renderExportStats() {
  $('exportStats').innerHTML = exportStats(state)
    .map(({ label, value }) => `<div class="export-stat"><div class="num">${value}</div><div class="lbl">${escHtml(t(label))}</div></div>`)
    .join('');
}

// Step 5 draws its counters each time it is shown; a new course starts from the
// default settings.
export function registerExportStep() {
  onStepShown(5, renderExportStats);
  onEditorReset(() => applyExportSettings(defaultExportSettings(), null));
  registerExportResult();
}

function showWhileChecked(checkboxId, panelId) {
  $(panelId).style.display = $(checkboxId).checked ? 'block' : 'none';
}

export function onScormToggle() {
  showWhileChecked('scormToggle', 'scormOptions');
}

export function onAssessmentToggle() {
  showWhileChecked('scormAssessment', 'assessmentOptions');
}

export function onXapiToggle() {
  showWhileChecked('xapiToggle', 'xapiOptions');
}

// The option records for the player, from step 5. The course gets its project id now
// if it has none yet, so the package identifier and the activity id stay the same
// through later saves and exports.
function readOptions() {
  if (!state.currentProjectId) state.currentProjectId = newProjectId(Date.now());
  const settings = readExportSettings();
  const { scorm: sc, xapi: xa } = settings;
  return {
    scorm: scormOptions({
      enabled: sc.enabled, completion: sc.completion, assessment: sc.assessment, passText: $('scormPassPercent').value, resume: sc.resume,
    }),
    xapi: xapiOptions({
      enabled: xa.enabled, endpoint: xa.endpoint, auth: $('xapiAuth').value,
      activityId: xa.activityId || derivedActivityId(state.currentProjectId),
    }),
  };
}

// The bytes that a slide's data URL encodes. Base64 content is decoded here: fetching
// each data URL and reading the Blob back costs several times more than the decoding.
// Anything else is fetched. Invalid content throws.
async function dataUrlBytes(dataUrl) {
  const comma = dataUrl.indexOf(',');
  if (comma > 0 && /;base64$/i.test(dataUrl.slice(0, comma))) {
    const b64 = dataUrl.slice(comma + 1);
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(b64);
    const bin = atob(b64);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return bytes;
  }
  const res = await fetch(dataUrl);
  return res.blob();
}

// Lets the page paint and handle input between slides. The page's setImmediate is a
// task of its own without the clamping of nested timers (4 ms each).
const yieldToPage = () => new Promise((resolve) => {
  if (typeof window.setImmediate === 'function') window.setImmediate(resolve);
  else setTimeout(resolve, 0);
});

function offerDownload(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.click();
  URL.revokeObjectURL(url);
}

// The checklist of the last export, drawn again in a new interface language.
let lastChecklist = null;

onLanguageChange(() => {
  if (lastChecklist && $('exportChecklist').style.display !== 'none') {
    $('exportChecklist').innerHTML = checklistHtml(lastChecklist[0], lastChecklist[1], t, lastChecklist[2]);
  }
});

function showChecklist(missing, addedCount, scormEnabled) {
  const box = $('exportChecklist');
  lastChecklist = [missing, addedCount, scormEnabled];
  box.innerHTML = checklistHtml(missing, addedCount, t, scormEnabled);
  box.style.display = 'block';
  box.classList.remove('shown');
  void box.offsetWidth;
  box.classList.add('shown');
}

// Adds the slides under slides/ one after another, keeping the page responsive, and
// returns each one's pixel size read from its header (null where it cannot be read).
async function addSlides(zip, slides, fileNames) {
  const slideDir = zip.folder('slides');
  const sizes = [];
  for (const [i, slide] of slides.entries()) {
    const bytes = await dataUrlBytes(slide.dataUrl);
    sizes.push(bytes instanceof Uint8Array ? imageSize(bytes) : null);
    slideDir.file(fileNames[i], bytes);
    if (i % 8 === 7) await yieldToPage();
  }
  return sizes;
}

// Builds the whole archive; the records are taken at the start, the images and videos
// read as the run goes on.
async function buildPackage() {
  const title = courseTitle();
  const subtitle = $('bookSubtitle').value.trim();
  const singleFile = $('singleFileToggle').checked;
  computePages(state);
  const { slides, hotspots, transcripts, selectedAnimation: animation } = state;
  const fileNames = uniqueSlideNames(slides.map((s) => s.name));
  const manifest = courseManifest({ title, subtitle, animation, pages: state.pages, slides, hotspots, transcripts, fileNames });
  const images = imageMap(slides, { fileNames, inline: singleFile });
  const transcriptMap = indexedTranscripts(slides, transcripts);
  const transcript = transcriptText(title, subtitle, slides, transcripts);
  const { scorm, xapi } = readOptions();

  if (typeof window.JSZip !== 'function') throw new Error('the ZIP library could not be loaded.');
  const zip = new window.JSZip();
  // Entries keep the place of their first addition: index.html and imsmanifest.xml are
  // placed now and filled once the slide sizes and every file name are known.
  zip.file('index.html', '');
  zip.file('manifest.json', manifestJson(manifest));
  if (hasTranscriptFile(transcript)) zip.file('transcript.txt', transcript);
  if (scorm.enabled) zip.file('imsmanifest.xml', '');
  const sizes = {};
  (await addSlides(zip, slides, fileNames)).forEach((size, i) => { if (size) sizes[String(i)] = size; });
  // The player goes to JSZip as UTF-8 bytes written from the generator's pieces (JSZip's
  // own encoder is slow on long text, and a single-file player carries every image).
  zip.file('index.html', utf8Join(
    viewerHtmlPieces(title, subtitle, manifest, images, animation, scorm, transcriptMap, xapi, { sizes })));
  const videoDir = zip.folder('videos');
  const added = new Set();
  for (const [name, file] of Object.entries(state.videoFiles)) {
    videoDir.file(name, file);
    added.add(name);
  }
  const missing = missingVideos(hotspots, added);
  videoDir.file('README.txt', readmeText(missing, added.size));
  if (scorm.enabled) {
    const files = Object.keys(zip.files).filter((n) => !zip.files[n].dir && n !== 'imsmanifest.xml');
    zip.file('imsmanifest.xml', generateScormManifest(title, {
      identifier: manifestIdentifier(state.currentProjectId),
      masteryScore: scorm.assessment ? scorm.passPercent : null,
      files,
    }));
  }
  const blob = await zip.generateAsync({ type: 'blob' });
  return { blob, name: downloadName(title), missing, addedCount: added.size, scormEnabled: scorm.enabled };
}

// One run at a time: the button is disabled during a run, and this holds even where
// something else re-enables the button meanwhile (the step states are refreshed on
// every step switch).
let exporting = false;

export async function exportZip() {
  if (exporting) return;
  exporting = true;
  const btn = $('exportBtn');
  btn.disabled = true;
  // marked while it runs, so that a language switch keeps saying what it does
  btn.dataset.i18n = 'generating';
  btn.textContent = t('generating');
  let result;
  try {
    result = await buildPackage();
    expectDownload();
    offerDownload(result.blob, result.name);
  } catch (err) {
    showMessage(`${t('exportFailed')} ${err && err.message ? err.message : String(err)}`);
    result = null;
  }
  exporting = false;
  btn.disabled = false;
  btn.dataset.i18n = 'exportZip';
  btn.textContent = t('exportZip');
  if (result) {
    showChecklist(result.missing, result.addedCount, result.scormEnabled);
    showExportResult(result.name);
  }
}
