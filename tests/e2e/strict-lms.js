// A strict SCORM run time for the player's tests, written from the ADL run-time rules
// (SCORM 1.2 RTE and SCORM 2004 4th Edition RTE): call states (not initialized, running,
// terminated) with their error codes, read-only and write-only elements, vocabularies,
// data types (CMITimespan, CMITime, ISO 8601 durations and times, scores, identifiers,
// URIs, localized strings), the 2004 navigation requests,
// the 4096 / 64000 suspend-data limits, interaction order and the 2004 dependencies.
// `new StrictScorm12API({ blank: true })` (or StrictScorm2004API) answers "" for the entry
// and the status elements, as some LMSs do. A classic script for the LMS harness page.
(function () {
  const str = (max) => (v) => v.length <= max || 'range';
  const oneOf = (...words) => (v) => words.includes(v) || 'type';
  const re = (rx) => (v) => rx.test(v) || 'type';
  const DECIMAL = /^-?\d+(\.\d+)?$/;
  const real = (lo, hi) => (v) => (!DECIMAL.test(v) ? 'type' : Number(v) < lo || Number(v) > hi ? 'range' : true);
  const either = (...checks) => (v) => (checks.some((c) => c(v) === true) ? true : 'type');
  const TIMESPAN = /^\d{2,4}:\d\d:\d\d(\.\d{1,2})?$/;
  const CMITIME = /^([01]\d|2[0-3]):[0-5]\d:[0-5]\d(\.\d{1,2})?$/;
  const DURATION = /^P(?!$)(\d+Y)?(\d+M)?(\d+D)?(T(?=\d)(\d+H)?(\d+M)?(\d+(\.\d{1,2})?S)?)?$/;
  const ISOTIME = /^\d{4}(-\d\d(-\d\d(T\d\d(:\d\d(:\d\d(\.\d{1,2})?)?)?)?)?)?(Z|[+-]\d\d(:\d\d)?)?$/;
  const IDENTIFIER = /^[\x21-\x7e]{1,255}$/;
  // long_identifier_type: a URI (scheme, ":", no spaces)
  const uri = (max) => (v) => (v.length > max ? 'range' : /^[A-Za-z][A-Za-z0-9+.-]*:\S+$/.test(v) || 'type');
  // localized_string_type: an optional "{lang=<tag>}" first; any other "{" there is a
  // malformed delimiter; the whole counted against the limit
  const localized = (max) => (v) => {
    const rest = v.replace(/^\{lang=[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*\}/, '');
    if (rest.startsWith('{')) return 'type';
    return v.length <= max || 'range';
  };
  const NAV_REQUEST = /^(continue|previous|exit|exitAll|abandon|abandonAll|suspendAll|_none_|\{target=[^{}\s]+\}(choice|jump))$/;

  // [name pattern (N: an index), access, check of a value set]
  const ELEMENTS = {
    '1.2': [
      ['cmi.core.student_id', 'r'], ['cmi.core.student_name', 'r'], ['cmi.core.credit', 'r'], ['cmi.core.entry', 'r'],
      ['cmi.core.total_time', 'r'], ['cmi.core.lesson_mode', 'r'], ['cmi.launch_data', 'r'],
      ['cmi.student_data.mastery_score', 'r'], ['cmi.interactions._count', 'r'],
      ['cmi.core.lesson_location', 'rw', str(255)],
      // a SCO may not set "not attempted"
      ['cmi.core.lesson_status', 'rw', oneOf('passed', 'completed', 'failed', 'incomplete', 'browsed')],
      ['cmi.core.score.raw', 'rw', real(0, 100)], ['cmi.core.score.min', 'rw', real(0, 100)], ['cmi.core.score.max', 'rw', real(0, 100)],
      ['cmi.core.exit', 'w', oneOf('', 'time-out', 'suspend', 'logout')],
      ['cmi.core.session_time', 'w', re(TIMESPAN)],
      ['cmi.suspend_data', 'rw', str(4096)], ['cmi.comments', 'rw', str(4096)],
      ['cmi.interactions.N.id', 'w', re(IDENTIFIER)],
      ['cmi.interactions.N.time', 'w', re(CMITIME)],
      ['cmi.interactions.N.type', 'w', oneOf('true-false', 'choice', 'fill-in', 'matching', 'performance', 'sequence', 'likert', 'numeric')],
      ['cmi.interactions.N.correct_responses.N.pattern', 'w', str(255)],
      ['cmi.interactions.N.weighting', 'w', re(DECIMAL)],
      ['cmi.interactions.N.student_response', 'w', str(255)],
      ['cmi.interactions.N.result', 'w', either(oneOf('correct', 'wrong', 'unanticipated', 'neutral'), re(DECIMAL))],
      ['cmi.interactions.N.latency', 'w', re(TIMESPAN)],
    ],
    '2004': [
      ['cmi.learner_id', 'r'], ['cmi.learner_name', 'r'], ['cmi.credit', 'r'], ['cmi.entry', 'r'], ['cmi.total_time', 'r'],
      ['cmi.mode', 'r'], ['cmi.launch_data', 'r'], ['cmi.scaled_passing_score', 'r'], ['cmi.completion_threshold', 'r'],
      ['cmi.interactions._count', 'r'], ['cmi.interactions.N.correct_responses._count', 'r'],
      ['cmi.location', 'rw', str(1000)],
      ['cmi.completion_status', 'rw', oneOf('completed', 'incomplete', 'not attempted', 'unknown')],
      ['cmi.success_status', 'rw', oneOf('passed', 'failed', 'unknown')],
      ['cmi.progress_measure', 'rw', real(0, 1)],
      ['cmi.score.scaled', 'rw', real(-1, 1)], ['cmi.score.raw', 'rw', real(-Infinity, Infinity)],
      ['cmi.score.min', 'rw', real(-Infinity, Infinity)], ['cmi.score.max', 'rw', real(-Infinity, Infinity)],
      ['cmi.exit', 'w', oneOf('', 'time-out', 'suspend', 'logout', 'normal')],
      ['cmi.session_time', 'w', re(DURATION)],
      ['cmi.suspend_data', 'rw', str(64000)],
      ['cmi.interactions.N.id', 'rw', uri(4000)],
      ['cmi.interactions.N.type', 'rw', oneOf('true-false', 'choice', 'fill-in', 'long-fill-in', 'likert', 'matching', 'performance', 'sequence', 'numeric', 'other')],
      ['cmi.interactions.N.timestamp', 'rw', re(ISOTIME)],
      ['cmi.interactions.N.weighting', 'rw', re(DECIMAL)],
      ['cmi.interactions.N.learner_response', 'rw', str(4000)],
      ['cmi.interactions.N.correct_responses.N.pattern', 'rw', str(4000)],
      ['cmi.interactions.N.result', 'rw', either(oneOf('correct', 'incorrect', 'unanticipated', 'neutral'), re(DECIMAL))],
      ['cmi.interactions.N.latency', 'rw', re(DURATION)],
      ['cmi.interactions.N.description', 'rw', localized(250)],
      ['adl.nav.request', 'rw', re(NAV_REQUEST)],
    ],
  };

  // Error codes of each run time, by cause.
  const RUNTIMES = {
    '1.2': {
      fns: ['LMSInitialize', 'LMSFinish', 'LMSGetValue', 'LMSSetValue', 'LMSCommit', 'LMSGetLastError', 'LMSGetErrorString', 'LMSGetDiagnostic'],
      again: 101, afterEnd: 101, before: 301, ended: 301, finishBefore: 301, finishAgain: 301, commitBefore: 301, commitEnded: 301,
      getBefore: 301, getEnded: 301, setBefore: 301, setEnded: 301, argument: 201, unknown: 401, keyword: 402,
      readOnly: 403, writeOnly: 404, type: 405, range: 405, order: 201, dependency: 201, notSet: 0,
      blanks: ['cmi.core.entry', 'cmi.core.lesson_status'],
      defaults: { 'cmi.core.entry': 'ab-initio', 'cmi.core.lesson_status': 'not attempted', 'cmi.core.credit': 'credit', 'cmi.core.lesson_mode': 'normal', 'cmi.core.total_time': '0000:00:00.00' },
    },
    '2004': {
      fns: ['Initialize', 'Terminate', 'GetValue', 'SetValue', 'Commit', 'GetLastError', 'GetErrorString', 'GetDiagnostic'],
      again: 103, afterEnd: 104, finishBefore: 112, finishAgain: 113, commitBefore: 142, commitEnded: 143,
      getBefore: 122, getEnded: 123, setBefore: 132, setEnded: 133, argument: 201, unknown: 401, keyword: 404,
      readOnly: 404, writeOnly: 405, type: 406, range: 407, order: 351, dependency: 408, notSet: 403,
      blanks: ['cmi.entry', 'cmi.completion_status', 'cmi.success_status'],
      defaults: { 'cmi.entry': 'ab-initio', 'cmi.completion_status': 'unknown', 'cmi.success_status': 'unknown', 'cmi.credit': 'credit', 'cmi.mode': 'normal', 'cmi.total_time': 'PT0S' },
    },
  };

  function makeApi(version, { blank = false } = {}) {
    const rt = RUNTIMES[version];
    const table = ELEMENTS[version].map(([name, access, check]) => ({
      rx: new RegExp('^' + name.replace(/\./g, '\\.').replace(/N/g, '(\\d+)') + '$'), access, check,
    }));
    let state = 'not initialized';
    let error = 0;
    let data = { ...rt.defaults };
    let committed = { ...data };
    const fail = (code, ret) => { error = code; return ret; };
    // the number of entries of the list before `prefix` (cmi.interactions.0.) is used
    const count = (list) => {
      let n = 0;
      while (Object.keys(data).some((k) => k.startsWith(`${list}.${n}.`))) n++;
      return n;
    };
    const lookup = (element) => table.find((e) => e.rx.test(element));
    const [init, finish, get, set, commit, lastError, errorString, diagnostic] = rt.fns;
    // a call made in the wrong state: its error, or 0 when running
    const stateError = (before, ended) => (state === 'not initialized' ? before : state === 'terminated' ? ended : 0);
    const api = {
      [init](arg) {
        if (arg !== '') return fail(rt.argument, 'false');
        if (state !== 'not initialized') return fail(state === 'running' ? rt.again : rt.afterEnd, 'false');
        state = 'running';
        return fail(0, 'true');
      },
      [finish](arg) {
        const e = stateError(rt.finishBefore, rt.finishAgain);
        if (e) return fail(e, 'false');
        if (arg !== '') return fail(rt.argument, 'false');
        state = 'terminated';
        committed = { ...data };
        return fail(0, 'true');
      },
      [commit](arg) {
        const e = stateError(rt.commitBefore, rt.commitEnded);
        if (e) return fail(e, 'false');
        if (arg !== '') return fail(rt.argument, 'false');
        committed = { ...data };
        return fail(0, 'true');
      },
      [get](element) {
        const e = stateError(rt.getBefore, rt.getEnded);
        if (e) return fail(e, '');
        const el = String(element);
        const m = /^(cmi\.interactions(?:\.\d+\.correct_responses)?)\._count$/.exec(el);
        if (m) return fail(0, String(count(m[1])));
        const rule = lookup(el);
        if (!rule) return fail(rt.unknown, '');
        if (rule.access === 'w') return fail(rt.writeOnly, '');
        if (blank && rt.blanks.includes(el)) return fail(0, '');
        if (!(el in data)) return fail(rt.notSet, '');
        return fail(0, data[el]);
      },
      [set](element, value) {
        const e = stateError(rt.setBefore, rt.setEnded);
        if (e) return fail(e, 'false');
        const el = String(element);
        const v = String(value);
        if (/\._(count|children|version)$/.test(el)) return fail(rt.keyword, 'false');
        const rule = lookup(el);
        if (!rule) return fail(rt.unknown, 'false');
        if (rule.access === 'r') return fail(rt.readOnly, 'false');
        const ok = rule.check(v);
        if (ok !== true) return fail(rt[ok], 'false');
        // lists grow one entry at a time, from the id of an interaction on (2004: the
        // type before any response)
        const item = /^cmi\.interactions\.(\d+)\.(.*)$/.exec(el);
        if (item) {
          const n = Number(item[1]);
          if (n > count('cmi.interactions')) return fail(rt.order, 'false');
          const at = `cmi.interactions.${n}.`;
          const response = /^(correct_responses\.(\d+)\.pattern|learner_response)$/.exec(item[2]);
          if (version === '2004' && item[2] !== 'id' && !(at + 'id' in data)) return fail(rt.dependency, 'false');
          if (version === '2004' && response && !(at + 'type' in data)) return fail(rt.dependency, 'false');
          if (response && response[2] !== undefined && Number(response[2]) > count(at + 'correct_responses')) return fail(rt.order, 'false');
        }
        data[el] = v;
        return fail(0, 'true');
      },
      [lastError]: () => String(error),
      [errorString]: (code) => `error ${code}`,
      [diagnostic]: (code) => `error ${code === undefined || code === '' ? error : code}`,
      // the harness side: the record a launch starts from, what the session left (all of
      // it, and what was committed)
      loadFromFlattenedJSON(start) {
        data = { ...data, ...start };
        committed = { ...data };
      },
      getFlattenedCMI: () => ({ ...data }),
      getCommittedCMI: () => ({ ...committed }),
    };
    return api;
  }

  window.StrictScorm12API = function StrictScorm12API(options) { return makeApi('1.2', options); };
  window.StrictScorm2004API = function StrictScorm2004API(options) { return makeApi('2004', options); };
}());
