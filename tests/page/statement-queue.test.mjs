// The player's statement queue in Node, with a fake fetch, timers and session storage:
// what counts as accepted, what is retried and after how long, what a reload finds, and
// what goes as the page leaves; and the State API document that holds the learner's record.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { moduleScript } from './player-assets.mjs';

// the queue's module, run in each test's context with that test's fakes
const deliveryScript = moduleScript('player/runtime/delivery.js', 'delivery');

// A queue in a context of its own; `requests` are the POSTs it made, each answered by the
// test with `answer(status)` (0: the network failed).
function harness(storage = new Map()) {
  const requests = [];
  const timers = [];
  const warnings = [];
  const ctx = vm.createContext({
    TextEncoder,
    JSON,
    console: { warn: (...a) => warnings.push(a) },
    sessionStorage: {
      getItem: (k) => (storage.has(k) ? storage.get(k) : null),
      setItem: (k, v) => storage.set(k, String(v)),
      removeItem: (k) => storage.delete(k),
    },
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
    clearTimeout: () => {},
    fetch: (url, init) => new Promise((resolve, reject) => {
      requests.push({
        url, init, ids: JSON.parse(init.body).map((s) => s.id),
        answer: (status) => (status ? resolve({ status }) : reject(new TypeError('Failed to fetch'))),
      });
    }),
  });
  vm.runInContext(`${deliveryScript}\n;this.make = () => delivery.statementQueue('q', 'https://lrs.test/statements', () => ({}));`, ctx);
  const settle = () => new Promise((r) => setImmediate(r));
  return {
    queue: ctx.make(), requests, timers, warnings, storage, settle,
    async answer(status) {
      requests.at(-1).answer(status);
      await settle();
    },
    async wait() {
      const t = timers.shift();
      t.fn();
      await settle();
      return t.ms;
    },
  };
}

const st = (id) => ({ id, verb: { id: 'http://adlnet.gov/expapi/verbs/progressed' } });

test('one request at a time, in order; 2xx removes; failures of every kind are retried with growing pauses', async () => {
  const h = harness();
  h.queue.push(st('a'));
  h.queue.push(st('b')); // waits behind the request on its way
  assert.deepEqual(h.requests.map((r) => r.ids), [['a']]);
  const pauses = [];
  for (const status of [500, 401, 0]) {
    await h.answer(status);
    assert.equal(h.requests.length, pauses.length + 1, 'nothing sent during the pause');
    pauses.push(await h.wait());
    assert.deepEqual(h.requests.at(-1).ids, ['a', 'b'], 'the head again, with what waited behind it');
  }
  assert.deepEqual(pauses, [500, 1000, 2000]);
  await h.answer(200);
  assert.equal(h.queue.pending(), 0);
  assert.equal(h.storage.has('q'), false, 'nothing kept once the LRS has them');
  h.queue.push(st('c'));
  await h.answer(204);
  assert.equal(h.requests.length, 5);
  h.queue.push(st('d'));
  await h.answer(503);
  assert.equal(await h.wait(), 500, 'a success starts the pauses over');
});

test('the answers that settle a statement, in a batch and alone', async () => {
  const cases = [
    // the answers to the batch [a, b] and to each request after it, the requests, warnings
    { name: '409 for a batch: one by one, a 409 alone is a statement the LRS holds', answers: [409, 409, 200], sent: [['a', 'b'], ['a'], ['b']], warned: 0 },
    { name: '400 for a batch: one by one, the one refused alone is left out', answers: [400, 200, 400], sent: [['a', 'b'], ['a'], ['b']], warned: 1 },
    { name: '413 alone is left out too; the next goes on', answers: [413, 413, 200], sent: [['a', 'b'], ['a'], ['b']], warned: 1 },
  ];
  for (const c of cases) {
    const h = harness();
    h.queue.push(st('a'));
    await h.answer(0); // the network failed: b is queued in the pause, both go together
    h.queue.push(st('b'));
    await h.wait();
    for (const status of c.answers) await h.answer(status);
    assert.deepEqual(h.requests.slice(1).map((r) => r.ids), c.sent, c.name);
    assert.equal(h.queue.pending(), 0, c.name);
    assert.equal(h.warnings.length, c.warned, c.name);
  }
});

test('a reload finds what was not accepted and sends it first, with the same ids', async () => {
  const storage = new Map();
  const first = harness(storage);
  first.queue.push(st('a'));
  first.queue.push(st('b'));
  await first.answer(500); // the page goes before its retry
  const second = harness(storage);
  second.queue.push(st('c'));
  assert.deepEqual(second.requests.map((r) => r.ids), [['a', 'b', 'c']]);
  await second.answer(200);
  assert.equal(storage.size, 0);
});

test('leaving: what waits goes at once with keepalive and stays kept; a second leave sends nothing more', async () => {
  const h = harness();
  h.queue.push(st('a'));
  h.queue.push(st('b'));
  h.queue.push(st('c'), true);
  assert.deepEqual(h.requests.map((r) => [r.ids, r.init.keepalive]), [[['a'], true], [['b', 'c'], true]]);
  h.queue.flush(true);
  assert.equal(h.requests.length, 2);
  assert.deepEqual(JSON.parse(h.storage.get('q')).map((s) => s.id), ['a', 'b', 'c'], 'kept until an answer says otherwise');
  // in a pause after a failure, leaving does not wait for it to end
  const p = harness();
  p.queue.push(st('x'));
  await p.answer(500);
  p.queue.flush(true);
  assert.deepEqual(p.requests.map((r) => r.ids), [['x'], ['x']]);
  // what does not fit the keepalive budget waits for a later load
  const big = harness();
  const long = 'x'.repeat(25000);
  for (const id of ['1', '2', '3']) big.queue.push({ ...st(id), long }, false);
  big.requests[0].answer(0);
  await big.settle();
  big.queue.flush(true);
  const sizes = big.requests.slice(1).map((r) => [r.ids.length, r.init.keepalive]);
  assert.deepEqual(sizes, [[2, true]]);
});

// ---- one State API document ---------------------------------------------------------------------
function documentHarness() {
  const requests = [];
  const timers = [];
  const warnings = [];
  const ctx = vm.createContext({
    TextEncoder,
    console: { warn: (...a) => warnings.push(a) },
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
    clearTimeout: () => {},
    fetch: (url, init = {}) => new Promise((resolve, reject) => {
      requests.push({
        method: init.method || 'GET', body: init.body, keepalive: !!init.keepalive,
        answer: (status, text = '') => (status ? resolve({ status, ok: status >= 200 && status < 300, text: async () => text })
          : reject(new TypeError('Failed to fetch'))),
      });
    }),
  });
  vm.runInContext(`${deliveryScript}\n;this.make = () => delivery.stateDocument('https://lrs.test/activities/state?stateId=s', () => ({}));`, ctx);
  const settle = () => new Promise((r) => setImmediate(r));
  return {
    doc: ctx.make(), requests, timers, warnings, settle,
    async answer(status, text) {
      requests.at(-1).answer(status, text);
      await settle();
    },
    async wait() {
      const t = timers.shift();
      t.fn();
      await settle();
      return t.ms;
    },
  };
}

test('the record document: read with a few tries (404 none); written one PUT at a time, newest text, failures tried again', async () => {
  // [answers to the reads, what read() gives]
  for (const [answers, expected] of [[[404], ''], [[200], '{"page":2}'], [[500, 0, 200], '{"page":2}'], [[500, 500, 503], null]]) {
    const h = documentHarness();
    const reading = h.doc.read();
    for (const [i, status] of answers.entries()) {
      if (i) assert.ok((await h.wait()) > 0, 'a pause before the next try');
      await h.answer(status, '{"page":2}');
    }
    assert.equal(await reading, expected, JSON.stringify(answers));
    assert.equal(h.requests.length, answers.length);
  }

  const h = documentHarness();
  assert.equal(await (async () => { const r = h.doc.read(); await h.answer(200, 'A'); return r; })(), 'A');
  h.doc.write('A'); // what the LRS holds already: nothing to send
  assert.equal(h.requests.length, 1);
  h.doc.write('B');
  h.doc.write('C'); // waits for B's answer, then goes instead of anything older
  assert.deepEqual(h.requests.slice(1).map((r) => [r.method, r.body]), [['PUT', 'B']]);
  await h.answer(500);
  assert.equal(h.requests.length, 2, 'nothing during the pause');
  assert.ok((await h.wait()) > 0);
  assert.deepEqual(h.requests.slice(1).map((r) => r.body), ['B', 'C']);
  await h.answer(204);
  assert.equal(h.doc.unsaved(), false);
  // the page goes: several events, one keepalive request
  h.doc.write('D', true);
  h.doc.write('D', true);
  assert.deepEqual(h.requests.slice(3).map((r) => [r.body, r.keepalive]), [['D', true]]);
});
