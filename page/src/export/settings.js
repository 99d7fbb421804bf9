// Step 5's controls and the course's export settings (model/export-settings.js): the
// controls show the settings of the course, and an edit of a control is written back.
import { $ } from '../dom.js';
import { normaliseExportSettings, derivedActivityId, defaultExportSettings } from '../model/export-settings.js';
import { getCourse, commit, onCourseChange } from '../model/open-course.js';
import { setFields } from '../model/course.js';
import { t, languages } from '../i18n/i18n.js';
import { parsePassPercent, parseCompletionPercent, singleFileImageBytes, SINGLE_FILE_WARN_BYTES } from './records.js';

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
  showSingleFileWarning();
}

// With the single-file option on, a player that its images would make larger than 50 MB
// is named with its size before the export.
export function showSingleFileWarning() {
  const warning = $('singleFileWarning');
  const bytes = $('singleFileToggle').checked ? singleFileImageBytes(getCourse().slides) : 0;
  const over = bytes > SINGLE_FILE_WARN_BYTES;
  if (over) warning.textContent = t('singleFileTooLarge').replace('{size}', String(Math.ceil(bytes / 1e6)));
  warning.hidden = !over;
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

// The course holds the settings: an edit of a control is written to it at once (typing
// counts as a change through the editor's field watcher already), and a course that
// replaces the open one shows its own. A new course starts from the defaults, in the
// interface language `language()` of the moment.
export function installExportSettings({ projectId, language }) {
  // typing in a field is one edit while it goes on; a control left as it was is no edit
  const write = (settings, typed = false, edit = true) => {
    const held = getCourse().exportSettings;
    if (held && JSON.stringify(held) === JSON.stringify(settings)) return;
    commit(setFields(getCourse(), { exportSettings: settings }),
      { kind: 'fields', keys: ['exportSettings'], typed }, { counts: false, edit });
  };
  const step5 = $('step5');
  step5.addEventListener('input', (e) => write(readExportSettings(), /^(text|number|url|search)$/.test(e.target?.type ?? '')));
  step5.addEventListener('change', () => write(readExportSettings()));
  onCourseChange((change) => {
    if (change.kind === 'fields' && change.restored && change.keys.includes('exportSettings')) {
      applyExportSettings(getCourse().exportSettings, projectId());
      return;
    }
    if (change.kind !== 'replaced') return;
    const stored = getCourse().exportSettings;
    if (stored) {
      applyExportSettings(stored, projectId());
    } else if (getCourse().slides.length === 0 && getCourse().title === '') {
      // an empty course: a new one
      write(applyExportSettings({ ...defaultExportSettings(), language: language() }, projectId()), false, false);
    } else {
      // a project stored before it had export settings
      applyExportSettings(null, projectId());
    }
  });
}

// The open course's settings, as the export takes them.
export const courseExportSettings = () => normaliseExportSettings(getCourse().exportSettings);
