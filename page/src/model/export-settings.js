// The export settings a course record keeps (`exportSettings`): the package choice and
// its options, as step 5 shows them. Pure. The xAPI auth key is a secret and never part
// of them: it stays in its field for the page's session only.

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
