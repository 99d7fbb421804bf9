// Course player: statement delivery to an LRS, shared by plain xAPI and cmi5. One ordered
// queue per session, kept in session storage so a reload of the tab sends what the last
// page could not. A statement leaves the queue only once the LRS has accepted it; failures
// are retried with a growing pause while later statements wait behind, so the LRS stores
// them in the order they were made. Ids and contents are fixed when a statement is queued:
// a statement sent again is the same statement, which the LRS keeps once.

// keepalive requests share a 64 KiB budget per page
const KEEPALIVE_MAX = 60000;
const RETRY_FIRST_MS = 500;
const RETRY_MAX_MS = 15000;
// statements per request while the page stays
const BATCH_MAX = 50;

const byteLength = (text) => (typeof TextEncoder === 'function' ? new TextEncoder().encode(text).length : text.length * 3);

// `key`: the session storage key of this session's queue; `url`: the statements resource;
// `headers()`: the request headers, asked for at each request.
export function statementQueue(key, url, headers) {
  let waiting = [];
  let sent = 0; // statements at the head of `waiting` now on their way
  let failures = 0;
  let timer = null;
  let singly = false; // a batch was refused as a whole: find the statement it was about
  let keepaliveBytes = 0;

  try {
    const kept = JSON.parse(sessionStorage.getItem(key) || '[]');
    if (Array.isArray(kept)) waiting = kept.filter((s) => s && typeof s === 'object' && typeof s.id === 'string');
  } catch (e) {
    // nothing kept, or no session storage
  }

  function keep() {
    try {
      if (waiting.length) sessionStorage.setItem(key, JSON.stringify(waiting));
      else sessionStorage.removeItem(key);
    } catch (e) {
      // storage full or refused: the queue still holds them for this page
    }
  }

  function settle(count) {
    waiting = waiting.slice(count);
    keep();
  }

  function retryLater() {
    failures++;
    const pause = Math.min(RETRY_MAX_MS, RETRY_FIRST_MS * 2 ** (failures - 1));
    timer = setTimeout(() => {
      timer = null;
      send(false);
    }, pause);
  }

  // What the LRS said about a request of `count` statements from the head.
  function answered(status, count) {
    // anything sent after this request went as the page was leaving; should the page
    // stay after all, it goes again (with the same ids)
    sent = 0;
    if ((status >= 200 && status < 300) || (status === 409 && count === 1)) {
      // 409 for a single statement whose id the LRS holds: it came with the same id
      // before, so it is the same statement
      failures = 0;
      singly = false;
      settle(count);
    } else if ((status === 409 || status === 400 || status === 413) && count > 1) {
      singly = true; // about one statement of the batch: go one by one to find it
    } else if (status === 400 || status === 413) {
      // the LRS will never take this statement as it is: holding it would hold back
      // every later one for good
      console.warn('xAPI: the LRS refused a statement (' + status + '); it is left out', waiting[0]);
      singly = false;
      settle(1);
    } else {
      retryLater();
      return;
    }
    send(false);
  }

  // The next request: the head of the queue. `leaving`: the page is going, so whatever
  // is not yet on its way goes now, with keepalive, without waiting for a pause to end.
  function send(leaving) {
    if (leaving && timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    if (timer !== null || waiting.length <= sent || (sent && !leaving)) return;
    const from = sent;
    let count = singly ? 1 : Math.min(BATCH_MAX, waiting.length - from);
    let body = JSON.stringify(waiting.slice(from, from + count));
    while (leaving && count > 1 && byteLength(body) + keepaliveBytes > KEEPALIVE_MAX) {
      count--;
      body = JSON.stringify(waiting.slice(from, from + count));
    }
    sent = from + count;
    const size = byteLength(body);
    const keepalive = size + keepaliveBytes <= KEEPALIVE_MAX;
    if (keepalive) keepaliveBytes += size;
    // Only the request at the head settles the queue. One sent behind it goes as the
    // page leaves: its answer may never come, and what it carries stays kept until a
    // later load hears that the LRS has it.
    const head = from === 0;
    const done = (status) => {
      if (keepalive) keepaliveBytes -= size;
      if (head) answered(status, count);
    };
    try {
      fetch(url, { method: 'POST', headers: headers(), body, keepalive }).then((res) => done(res.status), () => done(0));
    } catch (e) {
      done(0);
    }
  }

  return {
    push(statement, leaving) {
      waiting.push(statement);
      keep();
      send(!!leaving);
    },
    flush(leaving) {
      send(!!leaving);
    },
    pending: () => waiting.length,
  };
}

// ---- one State API document ------------------------------------------------------------------
// A document in the LRS's State API, read once at the start and written whole (PUT) when
// it changes: one request at a time, the newest text last; a write that fails goes again
// after a growing pause, up to STATE_TRIES times (a later change tries again). `url`: the
// document's address with its query; `headers()`: the request headers.
const STATE_TRIES = 5;
const STATE_READ_TRIES = 3;

export function stateDocument(url, headers) {
  let written = null; // the text the LRS has
  let wanted = null; // the newest text to write
  let busy = false;
  let inFlight = null; // the text on its way
  let timer = null;
  let failures = 0;

  // The document's text, '' when there is none (404), or null when the LRS did not answer
  // after a few tries.
  async function read() {
    for (let i = 0; i < STATE_READ_TRIES; i++) {
      if (i) await new Promise((r) => setTimeout(r, RETRY_FIRST_MS * 2 ** (i - 1)));
      try {
        const res = await fetch(url, { headers: headers() });
        if (res.status === 404) return '';
        if (res.ok) {
          written = await res.text();
          return written;
        }
      } catch (e) {
        // no answer: tried again
      }
    }
    return null;
  }

  function put(leaving) {
    if (leaving && timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    // a page that goes fires several events: the same text goes once
    if (wanted === null || wanted === written || wanted === inFlight || timer !== null || (busy && !leaving)) return;
    const text = wanted;
    busy = true;
    inFlight = text;
    const done = (ok) => {
      busy = false;
      if (inFlight === text) inFlight = null;
      if (ok) {
        failures = 0;
        written = text;
      } else if (++failures < STATE_TRIES) {
        timer = setTimeout(() => {
          timer = null;
          put(false);
        }, Math.min(RETRY_MAX_MS, RETRY_FIRST_MS * 2 ** (failures - 1)));
        return;
      } else {
        console.warn('xAPI: the LRS did not keep the learner\'s record; it is tried again at the next change');
        failures = 0;
        return;
      }
      put(false);
    };
    try {
      fetch(url, { method: 'PUT', headers: headers(), body: text, keepalive: leaving && byteLength(text) < KEEPALIVE_MAX })
        .then((res) => done(res.ok), () => done(false));
    } catch (e) {
      done(false);
    }
  }

  return {
    read,
    // `leaving`: the page is going: the write goes now, with keepalive
    write(text, leaving) {
      wanted = text;
      put(!!leaving);
    },
    unsaved: () => wanted !== null && wanted !== written,
  };
}
