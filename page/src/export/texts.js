// Text files of the package (manifest.json, transcript.txt, videos/README.txt), the
// download name and the upload checklist shown after an export. Pure: no DOM.
import { html } from '../view/html.js';

// Two-space indentation, one member or element per line, "[]" for an empty list and no
// line feed at the end: exactly what JSON.stringify writes with an indent of 2.
export function manifestJson(manifest) {
  return JSON.stringify(manifest, null, 2);
}

// Heading line, a rule of "=" as long as the heading in UTF-16 units, then one block per
// slide that has text.
export function transcriptText(title, subtitle, slides, transcripts) {
  const heading = subtitle ? `${title} \u2014 ${subtitle}` : title;
  let out = `${heading}\n${'='.repeat(heading.length)}\n\n`;
  slides.forEach((slide, i) => {
    const text = transcripts && transcripts[slide.id];
    if (typeof text === 'string' && text !== '') out += `--- Slide ${i + 1}: ${slide.name} ---\n${text}\n\n`;
  });
  return out;
}

// The file is written when the text has more than the heading and its rule.
export function hasTranscriptFile(text) {
  return text.trim().split('\n').length > 3;
}

export function readmeText(missing, addedCount) {
  if (missing.length === 0 && addedCount > 0) return 'Video files are included in this folder.\n';
  let text = 'Video files included in this folder are ready to use.\n';
  if (missing.length > 0) {
    text += '\nThe following videos were referenced but no file was selected:\n'
      + missing.map((name) => `  - ${name}`).join('\n')
      + '\nAdd these files to this folder before uploading to your LMS.\n';
  }
  return text;
}

// The longest download name, ".zip" included. File systems take 255 bytes in a name; the
// rest leaves room for the counter a host or browser adds to a taken name (" (12)").
export const DOWNLOAD_NAME_MAX_BYTES = 200;

// What each package is called in its download's name.
const PACKAGE_NAMES = { scorm12: 'SCORM 1.2', scorm2004: 'SCORM 2004', cmi5: 'cmi5', web: 'Web' };
// Characters a file name cannot hold on some system the ZIP may go to (controls, the
// separators, the characters Windows refuses) and halves of surrogate pairs.
const REFUSED = /[\u0000-\u001f\u007f/\\:*?"<>|]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;
const utf8Bytes = (text) => new TextEncoder().encode(text).length;

// The name offered for a package: "<title> – <package>.zip", the title cut (between
// characters) to keep the name within DOWNLOAD_NAME_MAX_BYTES bytes of UTF-8.
export function downloadName(title, packageFor) {
  const tail = ` \u2013 ${PACKAGE_NAMES[packageFor] ?? 'Course'}.zip`;
  const base = String(title ?? '').replace(/\s+/g, ' ').replace(REFUSED, '_').trim().replace(/^\.+/, '') || 'Course';
  const room = DOWNLOAD_NAME_MAX_BYTES - utf8Bytes(tail);
  let kept = '';
  let used = 0;
  for (const ch of base) {
    used += utf8Bytes(ch);
    if (used > room) break;
    kept += ch;
  }
  return kept.trimEnd() + tail;
}

// Which checklist the export shows: missing files first, then included videos, else none.
export function checklistCase(missing, addedCount) {
  if (missing.length > 0) return 'missing';
  if (addedCount > 0) return 'videos';
  return 'none';
}

const missingList = (missing) => html`<span class="checklist-missing">${missing.join(', ')}</span>`;

// "Add the missing MP4 files to the videos/ folder:" with the folder's name in bold.
function addMissing(t) {
  const [before, after = ''] = t('addMissingVideos').split('{folder}');
  return html`${before}<strong>videos/</strong>${after}`;
}

// A web course is for any web server, not for an LMS: the checklist says so instead of
// asking for an upload. An LMS package's checklist names the LMSs that take it. Returns
// `html` markup.
export function checklistHtml(missing, addedCount, t, packageFor = 'scorm12') {
  if (packageFor === 'web' || packageFor === false) {
    const extra = missing.length > 0 ? html`<p>${addMissing(t)}<br>${missingList(missing)}</p>` : '';
    return html`<h3>${t('webCourseReady')}</h3><p>${t('webOnlyPackage')}</p>${extra}`;
  }
  const which = packageFor === 'scorm2004' || packageFor === 'cmi5' ? packageFor : 'scorm12';
  const takes = html`<p class="checklist-lms">${t(`packageNote_${which}`)}</p>`;
  switch (checklistCase(missing, addedCount)) {
    case 'missing':
      return html`<h3>${t('beforeUpload')}</h3><ol><li>${t('unzipPackage')}</li><li>${addMissing(t)}<br>${missingList(missing)}</li><li>${t('rezipUpload')}</li></ol>${takes}`;
    case 'videos':
      return html`<h3>${t('readyUpload')}</h3><p>${addedCount} ${t('allVideosIncluded')}</p>${takes}`;
    default:
      return html`<h3>${t('readyUpload')}</h3><p>${t('noLocalVideos')}</p>${takes}`;
  }
}
