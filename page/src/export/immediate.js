// The page's setImmediate / clearImmediate. The ZIP library defers every 16 KB block of
// an archive with setImmediate, and installs its own fallback (one window message per
// call) only when the page has none. This one is installed before the library loads:
// callbacks run in call order on a message-channel task; one task keeps running callbacks,
// those queued meanwhile included, until the queue is empty or BUDGET_MS have passed,
// then yields to the page (paint, input) and goes on in a new task. A callback never runs
// inside the call that queued it. Pure: no DOM; the page supplies the clock and the task
// poster.
export const BUDGET_MS = 8;

// `now()` gives milliseconds; `post(run)` must call `run` in a later task; `report(err)`
// reports a callback's exception without stopping the others.
export function makeImmediate({ now, post, report }) {
  const tasks = new Map();
  let nextHandle = 1;
  let posted = false;

  function run() {
    posted = false;
    const end = now() + BUDGET_MS;
    // Map iteration visits entries added during the loop, in insertion order
    for (const [handle, task] of tasks) {
      if (now() >= end) break;
      tasks.delete(handle);
      try {
        task.fn(...task.args);
      } catch (err) {
        report(err);
      }
    }
    if (tasks.size && !posted) {
      posted = true;
      post(run);
    }
  }

  function setImmediate(fn, ...args) {
    if (typeof fn !== 'function') throw new TypeError('setImmediate needs a function');
    const handle = nextHandle++;
    tasks.set(handle, { fn, args });
    if (!posted) {
      posted = true;
      post(run);
    }
    return handle;
  }

  function clearImmediate(handle) {
    tasks.delete(handle);
  }

  return { setImmediate, clearImmediate };
}

// Installs them on `win` unless it already has a setImmediate of its own.
export function installImmediate(win) {
  if (typeof win.setImmediate === 'function' || typeof win.MessageChannel !== 'function') return false;
  const channel = new win.MessageChannel();
  let pending = null;
  channel.port1.onmessage = () => {
    const run = pending;
    pending = null;
    run();
  };
  const { setImmediate, clearImmediate } = makeImmediate({
    now: () => win.performance.now(),
    post: (run) => {
      pending = run;
      channel.port2.postMessage(0);
    },
    report: (err) => {
      if (typeof win.reportError === 'function') win.reportError(err);
      else win.setTimeout(() => { throw err; }, 0);
    },
  });
  win.setImmediate = setImmediate;
  win.clearImmediate = clearImmediate;
  return true;
}
