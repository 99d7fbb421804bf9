// The strict SCORM run time the LMS scenarios use (strict-lms.js), checked in Node against
// the ADL rules it stands for: a harness that accepted what an LMS refuses would hide faults.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const window = {};
vm.runInNewContext(readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'strict-lms.js'), 'utf8'), { window });

// Each row: calls made in order on a fresh API ([function, ...arguments]) and, for the
// last one, its answer and the error code after it.
const CASES = {
  '1.2': {
    make: (o) => new window.StrictScorm12API(o),
    rows: [
      ['get before initialize', [['LMSGetValue', 'cmi.core.entry']], '', '301'],
      ['initialize twice', [['LMSInitialize', ''], ['LMSInitialize', '']], 'false', '101'],
      ['initialize with an argument', [['LMSInitialize', 'x']], 'false', '201'],
      ['set after finish', [['LMSInitialize', ''], ['LMSFinish', ''], ['LMSSetValue', 'cmi.core.lesson_location', '2']], 'false', '301'],
      ['entry on a first launch', [['LMSInitialize', ''], ['LMSGetValue', 'cmi.core.entry']], 'ab-initio', '0'],
      ['read-only', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.core.entry', 'resume']], 'false', '403'],
      ['write-only', [['LMSInitialize', ''], ['LMSGetValue', 'cmi.core.exit']], '', '404'],
      ['keyword', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.interactions._count', '1']], 'false', '402'],
      ['unknown element', [['LMSInitialize', ''], ['LMSGetValue', 'cmi.core.nothing']], '', '401'],
      ['"not attempted" is not for a SCO', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.core.lesson_status', 'not attempted']], 'false', '405'],
      ['score above 100', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.core.score.raw', '100.5']], 'false', '405'],
      ['timespan', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.core.session_time', 'PT1S']], 'false', '405'],
      ['timespan of four-digit hours', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.core.session_time', '1000:00:01.5']], 'true', '0'],
      ['4096 characters of suspend data', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.suspend_data', 'x'.repeat(4096)]], 'true', '0'],
      ['4097 characters of suspend data', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.suspend_data', 'x'.repeat(4097)]], 'false', '405'],
      ['an interaction past the next one', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.interactions.1.id', 'q1']], 'false', '201'],
      ['interactions counted', [['LMSInitialize', ''], ['LMSSetValue', 'cmi.interactions.0.id', 'q1'], ['LMSGetValue', 'cmi.interactions._count']], '1', '0'],
      ['"" for entry and status', [['LMSInitialize', ''], ['LMSGetValue', 'cmi.core.lesson_status']], '', '0', { blank: true }],
    ],
  },
  '2004': {
    make: (o) => new window.StrictScorm2004API(o),
    rows: [
      ['get before initialize', [['GetValue', 'cmi.entry']], '', '122'],
      ['initialize twice', [['Initialize', ''], ['Initialize', '']], 'false', '103'],
      ['initialize after terminate', [['Initialize', ''], ['Terminate', ''], ['Initialize', '']], 'false', '104'],
      ['terminate twice', [['Initialize', ''], ['Terminate', ''], ['Terminate', '']], 'false', '113'],
      ['commit after terminate', [['Initialize', ''], ['Terminate', ''], ['Commit', '']], 'false', '143'],
      ['get after terminate', [['Initialize', ''], ['Terminate', ''], ['GetValue', 'cmi.location']], '', '123'],
      ['a value never set', [['Initialize', ''], ['GetValue', 'cmi.location']], '', '403'],
      ['read-only', [['Initialize', ''], ['SetValue', 'cmi.entry', 'resume']], 'false', '404'],
      ['write-only', [['Initialize', ''], ['GetValue', 'cmi.session_time']], '', '405'],
      ['vocabulary', [['Initialize', ''], ['SetValue', 'cmi.completion_status', 'done']], 'false', '406'],
      ['scaled score out of range', [['Initialize', ''], ['SetValue', 'cmi.score.scaled', '1.5']], 'false', '407'],
      ['ISO 8601 duration', [['Initialize', ''], ['SetValue', 'cmi.session_time', 'PT1M2.5S']], 'true', '0'],
      ['not a duration', [['Initialize', ''], ['SetValue', 'cmi.session_time', 'PT']], 'false', '406'],
      ['64001 characters of suspend data', [['Initialize', ''], ['SetValue', 'cmi.suspend_data', 'x'.repeat(64001)]], 'false', '407'],
      ['an interaction without its id', [['Initialize', ''], ['SetValue', 'cmi.interactions.0.type', 'choice']], 'false', '408'],
      ['a response before the type', [['Initialize', ''], ['SetValue', 'cmi.interactions.0.id', 'urn:x:q'], ['SetValue', 'cmi.interactions.0.learner_response', 'a']], 'false', '408'],
      ['an interaction id that is not a URI', [['Initialize', ''], ['SetValue', 'cmi.interactions.0.id', 'slide1_hotspot1']], 'false', '406'],
      ['a description in a language', [['Initialize', ''], ['SetValue', 'cmi.interactions.0.id', 'urn:x:q'], ['SetValue', 'cmi.interactions.0.description', '{lang=pt-BR}' + 'x'.repeat(238)]], 'true', '0'],
      ['a description of 251 characters', [['Initialize', ''], ['SetValue', 'cmi.interactions.0.id', 'urn:x:q'], ['SetValue', 'cmi.interactions.0.description', '{lang=en}' + 'x'.repeat(242)]], 'false', '407'],
      ['a description with a broken delimiter', [['Initialize', ''], ['SetValue', 'cmi.interactions.0.id', 'urn:x:q'], ['SetValue', 'cmi.interactions.0.description', '{lang=en}{Q}']], 'false', '406'],
      ['suspending the whole course', [['Initialize', ''], ['SetValue', 'adl.nav.request', 'suspendAll']], 'true', '0'],
      ['a navigation request outside the vocabulary', [['Initialize', ''], ['SetValue', 'adl.nav.request', 'close']], 'false', '406'],
      ['"" for entry and status', [['Initialize', ''], ['GetValue', 'cmi.completion_status']], '', '0', { blank: true }],
    ],
  },
};

for (const [version, { make, rows }] of Object.entries(CASES)) {
  test(`the strict SCORM ${version} run time answers as the ADL rules say`, () => {
    for (const [name, calls, ret, code, options] of rows) {
      const api = make(options);
      let last;
      for (const [fn, ...args] of calls) last = api[fn](...args);
      assert.deepEqual([last, api[version === '1.2' ? 'LMSGetLastError' : 'GetLastError']()], [ret, code], name);
    }
  });
}

test('the strict run time keeps what was committed apart from what was only set', () => {
  const api = new window.StrictScorm12API();
  api.LMSInitialize('');
  api.LMSSetValue('cmi.core.lesson_location', '2');
  api.LMSCommit('');
  api.LMSSetValue('cmi.core.lesson_location', '3');
  assert.equal(api.getCommittedCMI()['cmi.core.lesson_location'], '2');
  assert.equal(api.getFlattenedCMI()['cmi.core.lesson_location'], '3');
});
