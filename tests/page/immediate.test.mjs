// The page's setImmediate: call order, arguments, cancelling, the time budget of one task,
// exceptions, and installing only where the page has none.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeImmediate, installImmediate, BUDGET_MS } from '../../page/src/export/immediate.js';

// A hand-driven task queue and clock: `tick()` runs the next posted task.
function harness() {
  const posted = [];
  const errors = [];
  const clock = { t: 0 };
  const api = makeImmediate({ now: () => clock.t, post: (run) => posted.push(run), report: (e) => errors.push(e) });
  const tick = () => posted.shift()();
  return { ...api, posted, errors, clock, tick };
}

test('callbacks run later, in call order, with their arguments; one task is posted at a time', () => {
  const h = harness();
  const seen = [];
  h.setImmediate((a, b) => seen.push(a + b), 1, 2);
  h.setImmediate(() => seen.push('second'));
  assert.deepEqual(seen, [], 'nothing runs inside the call');
  assert.equal(h.posted.length, 1);
  h.tick();
  assert.deepEqual(seen, [3, 'second']);
  assert.equal(h.posted.length, 0, 'an empty queue posts nothing more');
});

test('clearImmediate cancels a queued callback, and handles are distinct', () => {
  const h = harness();
  const seen = [];
  const a = h.setImmediate(() => seen.push('a'));
  const b = h.setImmediate(() => seen.push('b'));
  assert.notEqual(a, b);
  h.clearImmediate(a);
  h.tick();
  assert.deepEqual(seen, ['b']);
});

test('callbacks queued meanwhile run in the same task until the budget is spent, then in the next', () => {
  const h = harness();
  const seen = [];
  // a chain like the ZIP library's: each step queues the next and costs 3 ms
  const step = (n) => {
    seen.push(n);
    h.clock.t += 3;
    if (n < 10) h.setImmediate(step, n + 1);
  };
  h.setImmediate(step, 1);
  h.tick();
  const firstTask = seen.length;
  assert.equal(firstTask, Math.ceil(BUDGET_MS / 3), 'the first task stops once the budget is spent');
  assert.equal(h.posted.length, 1, 'and yields with one new task');
  while (h.posted.length) h.tick();
  assert.deepEqual(seen, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
});

test('a callback that throws is reported and the others still run', () => {
  const h = harness();
  const seen = [];
  h.setImmediate(() => { throw new Error('boom'); });
  h.setImmediate(() => seen.push('after'));
  h.tick();
  assert.deepEqual(seen, ['after']);
  assert.equal(h.errors.length, 1);
  assert.equal(h.errors[0].message, 'boom');
  assert.throws(() => h.setImmediate('code as text'), TypeError);
});

test('installs on a window without setImmediate only, and runs through a message channel', async () => {
  const own = () => {};
  const taken = { setImmediate: own, MessageChannel };
  assert.equal(installImmediate(taken), false);
  assert.equal(taken.setImmediate, own);

  // Node keeps a port with a message handler alive: the test closes it at the end
  const channels = [];
  class Channel extends MessageChannel {
    constructor() {
      super();
      channels.push(this);
    }
  }
  const win = { MessageChannel: Channel, performance, setTimeout };
  assert.equal(installImmediate(win), true);
  const order = [];
  await new Promise((resolve) => {
    win.setImmediate((x) => { order.push(x); resolve(); }, 'ran');
    order.push('queued');
  });
  assert.deepEqual(order, ['queued', 'ran']);
  for (const c of channels) c.port1.close();
});
