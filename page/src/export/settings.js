// Export settings of a project: what step 5's controls hold, as the Project record keeps
// them (`exportSettings`). The xAPI auth key is a secret and never part of them: it stays
// in its field for the page's session only.
import { $ } from '../dom.js';
import { t, languages } from '../i18n/i18n.js';
import { parsePassPercent, parseCompletionPercent } from './records.js';

// completion modes: the last page reached, every page viewed, the course opened, or a
// share of the pages viewed (`completionPercent`)
const MODES = ['lastpage', 'allpages', 'open', 'percent'];
// What the package is for: an LMS over SCORM 1.2, SCORM 2004 4th Edition or cmi5, or a
// plain web course.
export const PACKAGE_FORMATS = ['scorm12', 'scorm2004', 'cmi5', 'web'];
export const isScormPackage = (packageFor) => packageFor === 'scorm12' || packageFor === 'scorm2004';

// A new course: SCORM 1.2, the package every LMS takes.
export function defaultExportSettings() {
  return {
    packageFor: 'scorm12',
    scorm: {
      enabled: true, completion: 'lastpage', completionPercent: 80, assessment: false, passPercent: 80, resume: true,
      firstAnswerOnly: false,
    },
    xapi: { enabled: false, endpoint: '', activityId: '' },
    singleFile: false,
    // the course's language tag and its keywords, for the package's metadata
    language: 'en',
    keywords: '',
  };
}

// The course's activity id when the author gave none: one per project, never an address
// that changes with the launch.
export function derivedActivityId(projectId) {
  return `urn:velmora:course:${encodeURIComponent(String(projectId ?? '') || 'course')}`;
}

const LANGUAGE_TAG = /^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$/;
const bool = (v, fallback) => (typeof v === 'boolean' ? v : fallback);
const text = (v) => (typeof v === 'string' ? v.trim() : '');

// Stored settings with every member checked; anything missing or of the wrong kind takes
// its default. Records saved before the package choice existed are a SCORM 1.2 package
// when their SCORM switch was on and a web course otherwise (records saved before any
// export setting existed had it off). `scorm.enabled` follows the choice.
export function normaliseExportSettings(raw) {
  const d = defaultExportSettings();
  const r = raw && typeof raw === 'object' ? raw : {};
  const s = r.scorm && typeof r.scorm === 'object' ? r.scorm : {};
  const x = r.xapi && typeof r.xapi === 'object' ? r.xapi : {};
  const packageFor = PACKAGE_FORMATS.includes(r.packageFor) ? r.packageFor : (s.enabled === true ? 'scorm12' : 'web');
  return {
    packageFor,
    scorm: {
      enabled: isScormPackage(packageFor),
      completion: MODES.includes(s.completion) ? s.completion : d.scorm.completion,
      completionPercent: Number.isInteger(s.completionPercent) && s.completionPercent >= 1 && s.completionPercent <= 100
        ? s.completionPercent : d.scorm.completionPercent,
      assessment: bool(s.assessment, d.scorm.assessment),
      passPercent: Number.isInteger(s.passPercent) && s.passPercent !== 0 ? s.passPercent : d.scorm.passPercent,
      resume: bool(s.resume, d.scorm.resume),
      firstAnswerOnly: bool(s.firstAnswerOnly, d.scorm.firstAnswerOnly),
    },
    xapi: { enabled: bool(x.enabled, d.xapi.enabled), endpoint: text(x.endpoint), activityId: text(x.activityId) },
    singleFile: bool(r.singleFile, d.singleFile),
    language: LANGUAGE_TAG.test(text(r.language)) ? text(r.language) : d.language,
    keywords: text(r.keywords),
  };
}

export function readExportSettings() {
  const checked = document.querySelector('input[name="scormCompletion"]:checked');
  return normaliseExportSettings({
    packageFor: $('packageFor').value,
    scorm: {
      completion: checked ? checked.value : 'lastpage',
      completionPercent: parseCompletionPercent($('scormCompletionPercent').value),
      assessment: $('scormAssessment').checked,
      passPercent: parsePassPercent($('scormPassPercent').value),
      resume: $('scormResume').checked,
      firstAnswerOnly: $('scormFirstAnswerOnly').checked,
    },
    xapi: { enabled: $('xapiToggle').checked, endpoint: $('xapiEndpoint').value, activityId: $('xapiActivityId').value },
    singleFile: $('singleFileToggle').checked,
    language: $('courseLanguage').value,
    keywords: $('courseKeywords').value,
  });
}

// The parts of step 5 that apply to the chosen package: each carries the choices it
// applies to in `data-for` ("xapi" stands for an LRS of the author's own, which takes the
// completion mode and the activity id).
export function showPackageOptions() {
  const packageFor = $('packageFor').value;
  const on = new Set([packageFor]);
  if (packageFor !== 'cmi5' && $('xapiToggle').checked) on.add('xapi');
  for (const el of document.querySelectorAll('#step5 [data-for]')) {
    el.style.display = el.dataset.for.split(' ').some((k) => on.has(k)) ? '' : 'none';
  }
  $('xapiOptions').style.display = $('xapiToggle').checked ? 'block' : 'none';
  $('assessmentOptions').style.display = $('scormAssessment').checked ? 'block' : 'none';
  const percent = document.querySelector('input[name="scormCompletion"][value="percent"]').checked;
  $('completionPercentRow').style.display = percent ? '' : 'none';
  $('scormCompletionPercent').disabled = !percent;
  const note = $('packageNote');
  note.dataset.i18n = `packageNote_${packageFor}`;
  note.textContent = t(note.dataset.i18n);
}

// The course language menu: the Builder's interface languages, each named in itself. A
// stored tag outside that list gets an entry of its own, so that it is kept as it is.
function showCourseLanguage(tag) {
  const select = $('courseLanguage');
  const known = languages.some((l) => l.code === tag);
  const entries = known ? languages : [...languages, { code: tag, label: tag }];
  if (select.options.length !== entries.length || [...select.options].some((o, i) => o.value !== entries[i].code)) {
    select.replaceChildren(...entries.map((l) => {
      const option = new Option(l.label, l.code);
      // read out in its own language
      option.lang = l.code;
      return option;
    }));
  }
  select.value = tag;
}

// Puts settings into step 5's controls. The activity id field shows the derived id as
// its placeholder; left empty, the export uses that.
export function applyExportSettings(settings, projectId) {
  const s = normaliseExportSettings(settings);
  $('packageFor').value = s.packageFor;
  for (const radio of document.querySelectorAll('input[name="scormCompletion"]')) {
    radio.checked = radio.value === s.scorm.completion;
  }
  $('scormAssessment').checked = s.scorm.assessment;
  $('scormPassPercent').value = String(s.scorm.passPercent);
  $('scormResume').checked = s.scorm.resume;
  $('scormCompletionPercent').value = String(s.scorm.completionPercent);
  $('scormFirstAnswerOnly').checked = s.scorm.firstAnswerOnly;
  showCourseLanguage(s.language);
  $('courseKeywords').value = s.keywords;
  $('xapiToggle').checked = s.xapi.enabled;
  $('xapiEndpoint').value = s.xapi.endpoint;
  $('xapiActivityId').value = s.xapi.activityId;
  $('xapiActivityId').placeholder = derivedActivityId(projectId);
  $('singleFileToggle').checked = s.singleFile;
  showPackageOptions();
  return s;
}
