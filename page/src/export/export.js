// Step 5: the course counters, the SCORM and xAPI settings, and the export of the open
// course as one ZIP package (player page, manifests, texts, slide images, videos).
import { $, showMessage } from '../dom.js';
import { state } from '../state.js';
import { t, onLanguageChange, getLang } from '../i18n/i18n.js';
import { courseTitle, onStepShown } from '../shell/shell.js';
import { getCourse, coursePages, onCourseChange } from '../model/open-course.js';
import { viewerHtmlPieces } from '../player/player.js';
import { html, setMarkup } from '../view/html.js';
import { subtitleOf } from '../model/course.js';
import {
  courseManifest, imageMap, indexedTranscripts, packageOptions, missingVideos, exportStats, parseCompletionPercent,
} from './records.js';
import {
  manifestJson, transcriptText, hasTranscriptFile, readmeText, downloadName, checklistHtml,
} from './texts.js';
import { manifestIdentifier } from './scorm-manifest.js';
import { descriptorName, descriptorText } from './package-descriptors.js';
import { utf8Join } from '../formats/utf8.js';
import { uniqueSlideNames, slideSizes, slideThumbs, thumbMap } from './slide-files.js';
import { blobDataUrl } from '../formats/data-url.js';
import { storedZip } from './stored-zip.js';
import {
  installExportSettings, courseExportSettings, showPackageOptions, showSingleFileWarning,
} from './settings.js';
import { derivedActivityId } from '../model/export-settings.js';
import { newProjectId } from '../store/record.js';
import { hostBridge, hostInvoke } from '../store/host.js';
import { showExportResult, expectDownload, registerExportResult, clearExportResult } from './result.js';

export function renderExportStats() {
  const stats = exportStats({ ...getCourse(), pages: coursePages() });
  setMarkup($('exportStats'), html`${stats.map(({ label, value }) => html`<div class="export-stat"><div class="num">${value}</div><div class="lbl">${t(label)}</div></div>`)}`);
}

// Step 5 draws its counters each time it is shown; a new course starts from the
// default settings.
export function registerExportStep() {
  onStepShown(5, () => {
    renderExportStats();
    showSingleFileWarning();
  });
  // the counters and the single-file warning follow the course while the step is shown
  onCourseChange((change) => {
    if (change.kind === 'thumb' || state.currentStep !== 5 || state.showingDashboard) return;
    renderExportStats();
    showSingleFileWarning();
  });
  onLanguageChange(showSingleFileWarning);
  // the controls show the course's settings; a new course is in the interface language
  // of the moment
  installExportSettings({ projectId: () => state.currentProjectId, language: getLang });
  registerExportResult();
  // what the last export made says nothing of a package made with other settings
  onCourseChange((change) => {
    if (change.kind === 'replaced' || (change.kind === 'fields' && change.keys.includes('exportSettings'))) clearLastExport();
  });
}

function clearLastExport() {
  lastChecklist = null;
  $('exportChecklist').style.display = 'none';
  clearExportResult();
}

// The package choice, the completion mode, the assessment and the LRS switch each show
// what applies to them.
export function onPackageForChange() {
  showPackageOptions();
}

// The share of pages shows the number the export takes (within 1 to 100).
export function onCompletionPercentChange() {
  const field = $('scormCompletionPercent');
  field.value = String(parseCompletionPercent(field.value));
}

// The option record for the player, from the course's export settings (and the xAPI
// key, which only its field holds). The course gets its project id now
// if it has none yet, so the package identifier and the activity id stay the same
// through later saves and exports.
function readOptions() {
  if (!state.currentProjectId) state.currentProjectId = newProjectId(Date.now());
  const { packageFor, scorm: sc, xapi: xa, language, keywords, singleFile } = courseExportSettings();
  const activityId = xa.activityId || derivedActivityId(state.currentProjectId);
  const rules = {
    completion: sc.completion, completionPercent: sc.completionPercent, assessment: sc.assessment,
    passText: String(sc.passPercent), resume: sc.resume, firstAnswerOnly: sc.firstAnswerOnly,
  };
  const options = packageOptions(packageFor, rules, { ...xa, auth: $('xapiAuth').value, activityId });
  return { options, language, keywords, singleFile };
}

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
    setMarkup($('exportChecklist'), checklistHtml(lastChecklist[0], lastChecklist[1], t, lastChecklist[2]));
  }
});

function showChecklist(missing, addedCount, packageFor) {
  const box = $('exportChecklist');
  lastChecklist = [missing, addedCount, packageFor];
  setMarkup(box, checklistHtml(missing, addedCount, t, packageFor));
  box.style.display = 'block';
  box.classList.remove('shown');
  void box.offsetWidth;
  box.classList.add('shown');
}

// Builds the whole archive; the records are taken at the start. The slide images and
// videos go in as the Blobs they are, with the CRCs the images came with.
async function buildPackage() {
  const title = courseTitle();
  const subtitle = subtitleOf(getCourse());
  const { options, language, keywords, singleFile } = readOptions();
  const { packageFor, activityId, rules } = options;
  const { slides, hotspots, transcripts, transition: animation, videoFiles } = getCourse();
  const fileNames = uniqueSlideNames(slides.map((s) => s.name));
  const manifest = courseManifest({ title, subtitle, animation, pages: coursePages(), slides, hotspots, transcripts, fileNames });
  const sizes = slideSizes(slides);
  // the single-file player carries every image as a data URL, made now
  const inline = singleFile ? await Promise.all(slides.map((s) => blobDataUrl(s.image.blob))) : null;
  const images = imageMap(slides, { fileNames, inline });
  // placeholders shown while the slide images load; the single-file player has its images at hand
  const thumbFiles = singleFile ? [] : slideThumbs(slides);
  const transcriptMap = indexedTranscripts(slides, transcripts);
  const transcript = transcriptText(title, subtitle, slides, transcripts);
  const descriptor = descriptorName(packageFor);

  const archive = storedZip();
  // Entries keep the place of their first addition: index.html and imsmanifest.xml are
  // placed now and filled once every file name is known.
  archive.file('index.html', '');
  archive.file('manifest.json', manifestJson(manifest));
  if (hasTranscriptFile(transcript)) archive.file('transcript.txt', transcript);
  if (descriptor) archive.file(descriptor, '');
  // The player goes in as UTF-8 bytes written from the generator's pieces (a single-file
  // player carries every image, and one string of it would be held again by the encoder).
  archive.file('index.html', utf8Join(
    viewerHtmlPieces(title, subtitle, manifest, images, animation, options, transcriptMap,
      { sizes, language, thumbs: thumbMap(thumbFiles) })));
  // The slide images, their placeholders and the chosen videos go in as the Blobs they
  // are; a single-file player holds its images already.
  if (!singleFile) {
    archive.folder('slides');
    slides.forEach((slide, i) => archive.file(`slides/${fileNames[i]}`, slide.image));
    if (thumbFiles.some(Boolean)) archive.folder('thumbs');
    for (const thumb of thumbFiles) if (thumb) archive.file(thumb.path, thumb.image);
  }
  archive.folder('videos');
  const added = new Set();
  for (const [name, file] of Object.entries(videoFiles)) {
    archive.file(`videos/${name}`, file);
    added.add(name);
  }
  const missing = missingVideos(hotspots, added);
  archive.file('videos/README.txt', readmeText(missing, added.size));
  if (descriptor) {
    const files = archive.fileNames().filter((n) => n !== descriptor);
    archive.file(descriptor, descriptorText(packageFor, {
      title, subtitle, identifier: manifestIdentifier(state.currentProjectId), activityId,
      assessment: rules.assessment, passPercent: rules.passPercent, files, language, keywords,
      completionPercent: rules.completion === 'percent' ? rules.completionPercent : null,
    }));
  }
  const blob = await archive.toBlob('application/zip');
  return { blob, name: downloadName(title, packageFor), missing, addedCount: added.size, packageFor };
}

// One run at a time: the button is disabled during a run, and this holds even where
// something else re-enables the button meanwhile (the step states are refreshed on
// every step switch).
let exporting = false;

// The Export button. In the desktop window the author first chooses the folder and the
// name (the host's save dialog, in the Downloads folder or the folder chosen last time);
// closing the dialog exports nothing. A browser saves or asks as its settings say.
let lastFolder = null;

export async function exportZipAsked() {
  if (exporting) return;
  if (!hostBridge()) {
    await exportZip();
    return;
  }
  const suggested = downloadName(courseTitle(), courseExportSettings().packageFor);
  let path;
  try {
    path = await hostInvoke('dialog', 'save', {
      title: t('exportSaveTitle'),
      defaultPath: lastFolder ? `${lastFolder}/${suggested}` : suggested,
      filters: [{ name: 'ZIP', extensions: ['zip'] }],
    });
  } catch (err) {
    showMessage(`${t('exportFailed')} ${err && err.message ? err.message : String(err)}`);
    return;
  }
  if (typeof path !== 'string' || !path.includes('/')) return;
  lastFolder = path.slice(0, path.lastIndexOf('/')) || '/';
  await exportZip({ name: path.slice(path.lastIndexOf('/') + 1) });
}

// Makes the package and hands it over as a download named `name` (by default the name
// the course suggests).
export async function exportZip({ name } = {}) {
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
    if (name) result.name = name;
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
    showChecklist(result.missing, result.addedCount, result.packageFor);
    showExportResult(result.name);
  }
}
