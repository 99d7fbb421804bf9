// Export settings of a project: what step 5's controls hold, as the Project record keeps
// them (`exportSettings`). The xAPI auth key is a secret and never part of them: it stays
// in its field for the page's session only.
import { $ } from '../dom.js';
import { parsePassPercent } from './records.js';

const MODES = ['lastpage', 'allpages', 'open'];

export function defaultExportSettings() {
  return {
    scorm: { enabled: false, completion: 'lastpage', assessment: false, passPercent: 80, resume: true },
    xapi: { enabled: false, endpoint: '', activityId: '' },
    singleFile: false,
  };
}

// The course's activity id when the author gave none: one per project, never an address
// that changes with the launch.
export function derivedActivityId(projectId) {
  return `urn:velmora:course:${encodeURIComponent(String(projectId ?? '') || 'course')}`;
}

const bool = (v, fallback) => (typeof v === 'boolean' ? v : fallback);
const text = (v) => (typeof v === 'string' ? v.trim() : '');

// Stored settings with every member checked; anything missing or of the wrong kind takes
// its default (records saved before these settings existed get all defaults).
export function normaliseExportSettings(raw) {
  const d = defaultExportSettings();
  const r = raw && typeof raw === 'object' ? raw : {};
  const s = r.scorm && typeof r.scorm === 'object' ? r.scorm : {};
  const x = r.xapi && typeof r.xapi === 'object' ? r.xapi : {};
  return {
    scorm: {
      enabled: bool(s.enabled, d.scorm.enabled),
      completion: MODES.includes(s.completion) ? s.completion : d.scorm.completion,
      assessment: bool(s.assessment, d.scorm.assessment),
      passPercent: Number.isInteger(s.passPercent) && s.passPercent !== 0 ? s.passPercent : d.scorm.passPercent,
      resume: bool(s.resume, d.scorm.resume),
    },
    xapi: { enabled: bool(x.enabled, d.xapi.enabled), endpoint: text(x.endpoint), activityId: text(x.activityId) },
    singleFile: bool(r.singleFile, d.singleFile),
  };
}

export function readExportSettings() {
  const checked = document.querySelector('input[name="scormCompletion"]:checked');
  return normaliseExportSettings({
    scorm: {
      enabled: $('scormToggle').checked,
      completion: checked ? checked.value : 'lastpage',
      assessment: $('scormAssessment').checked,
      passPercent: parsePassPercent($('scormPassPercent').value),
      resume: $('scormResume').checked,
    },
    xapi: { enabled: $('xapiToggle').checked, endpoint: $('xapiEndpoint').value, activityId: $('xapiActivityId').value },
    singleFile: $('singleFileToggle').checked,
  });
}

const showWhile = (checked, panelId) => { $(panelId).style.display = checked ? 'block' : 'none'; };

// Puts settings into step 5's controls. The activity id field shows the derived id as
// its placeholder; left empty, the export uses that.
export function applyExportSettings(settings, projectId) {
  const s = normaliseExportSettings(settings);
  $('scormToggle').checked = s.scorm.enabled;
  for (const radio of document.querySelectorAll('input[name="scormCompletion"]')) {
    radio.checked = radio.value === s.scorm.completion;
  }
  $('scormAssessment').checked = s.scorm.assessment;
  $('scormPassPercent').value = String(s.scorm.passPercent);
  $('scormResume').checked = s.scorm.resume;
  $('xapiToggle').checked = s.xapi.enabled;
  $('xapiEndpoint').value = s.xapi.endpoint;
  $('xapiActivityId').value = s.xapi.activityId;
  $('xapiActivityId').placeholder = derivedActivityId(projectId);
  $('singleFileToggle').checked = s.singleFile;
  showWhile(s.scorm.enabled, 'scormOptions');
  showWhile(s.scorm.assessment, 'assessmentOptions');
  showWhile(s.xapi.enabled, 'xapiOptions');
  return s;
}
