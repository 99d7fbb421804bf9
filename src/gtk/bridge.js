// The page end of window.__HOST_BRIDGE__, placed by the host at document
// start in every page of the built-in origin, before any script of the
// page runs. The host runs this file as
//   (<this file>)(window, { handler, receiver, partUnits, maxCallUnits, maxJsonBytes })
// (tests/host-js load it the same way with a host of their own).
//
// Arguments travel as text only, so every call can be posted and gets its
// one answer: text members as they are (a large `contents` is never copied
// through JSON), byte arrays as Latin-1 text, anything else as JSON text.
// Answers holding bytes carry them as base64 text. Texts longer than one
// part go ahead in parts, and long answers come back in parts, so that no
// single message holds a thread up for long. Calls
// are posted in the order they were made, parts included.
(function installBridge(window, config) {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[config.handler];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const PART = config.partUnits;  // UTF-16 units per sent part
  const MAX_UNITS = config.maxCallUnits;  // text and bytes of one call
  const MAX_JSON = config.maxJsonBytes;  // JSON text of one other argument
  const PromiseCtor = Promise;
  const stringify = JSON.stringify;
  const fromCharCode = String.fromCharCode;
  const isView = ArrayBuffer.isView;
  const ArrayBufferCtor = ArrayBuffer;
  const Uint8ArrayCtor = Uint8Array;
  const keys = Object.keys;
  const isArray = Array.isArray;
  const describe = (e) => (e && typeof e.message === 'string' ? e.message : String(e));
  const noop = () => {};
  const setTimer = setTimeout;
  const isWellFormed = String.prototype.isWellFormed;
  const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  // JSON.stringify writes a lone surrogate as an escape: \ud800 after an even number of backslashes.
  const LONE_ESCAPE = /(?:^|[^\\])(?:\\\\)*\\ud[89a-f][0-9a-f]{2}/i;
  const wellFormed = (s) => (isWellFormed ? isWellFormed.call(s) : !LONE_SURROGATE.test(s));

  const toLatin1 = (data) => {
    const bytes = data instanceof ArrayBufferCtor ? new Uint8ArrayCtor(data)
      : new Uint8ArrayCtor(data.buffer, data.byteOffset, data.byteLength);
    const parts = [];
    for (let i = 0; i < bytes.length; i += 0x8000) parts.push(fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return parts.join('');
  };
  // Bytes come back as base64 text, decoded natively (a loop over 200 M
  // characters would hold the page's thread for seconds).
  const fromBase64 = Uint8ArrayCtor.fromBase64;
  const setFromBase64 = Uint8ArrayCtor.prototype.setFromBase64;

  // The host's refusal texts name the call already; they pass unchanged,
  // as do this script's own refusals.
  class HostRefusal { constructor(text) { this.text = text; } }

  // The document's token. The host hands it in through the receiver (from
  // its entry point receiveToken, host_entries.js) once it knows this
  // document; until then the script asks again and again.
  let token = null;
  let tokenCame = noop;
  const tokenArrived = new PromiseCtor((resolve) => { tokenCame = resolve; });
  Object.defineProperty(window, config.receiver, {
    value: (t) => {
      if (token === null && typeof t === 'string' && t.length === 32) {
        token = t;
        tokenCame();
      }
      return token !== null && token === t;
    },
    writable: false, enumerable: false, configurable: false,
  });
  const tokenReady = (async () => {
    for (let attempt = 0; attempt < 200 && token === null; attempt++) {
      post({ hello: true }).then(noop, noop);
      await PromiseCtor.race([tokenArrived, new PromiseCtor((resolve) => setTimer(resolve, 25 + attempt * 5))]);
    }
  })();
  const expectOk = (reply) => {
    if (reply && reply.ok === true) return reply;
    throw new HostRefusal(reply && typeof reply.error === 'string' ? reply.error : '');
  };

  let uploads = 0;
  const upload = async (text) => {
    const id = 'u' + (++uploads);
    try {
      for (let i = 0; i < text.length;) {
        let end = Math.min(i + PART, text.length);
        const last = text.charCodeAt(end - 1);
        if (end < text.length && last >= 0xD800 && last <= 0xDBFF) end--;  // keep surrogate pairs whole
        expectOk(await post({ token, part: 'put', id, text: text.slice(i, end) }));
        i = end;
      }
    } catch (e) {
      post({ token, part: 'drop', id }).then(noop, noop);
      throw e;
    }
    return id;
  };

  const tooLarge = (call, what) => new HostRefusal(call + ': ' + what + ' is larger than the host takes in one call ('
    + (what === 'the text and bytes' ? (MAX_UNITS / 1048576) + ' Mi characters and bytes' : (MAX_JSON / 1048576) + ' MiB of JSON; send bytes as a Uint8Array')
    + ') [E2BIG]');
  const loneSurrogate = (call, member) => new HostRefusal(call + ': argument "' + member
    + '" holds a lone surrogate, which cannot be stored as UTF-8 text [EILSEQ]');
  const asJson = (call, member, value) => {
    if (isArray(value) && value.length > MAX_JSON / 2) throw tooLarge(call, 'argument "' + member + '"');
    const json = stringify(value);
    if (json === undefined) return undefined;
    if (json.length > MAX_JSON) throw tooLarge(call, 'argument "' + member + '"');
    if (LONE_ESCAPE.test(json)) throw loneSurrogate(call, member);
    return json;
  };

  // Sizes and texts are checked before anything is copied; uploads already
  // made for a call that cannot go ahead are dropped on the host too.
  const pack = async (args, call) => {
    if (args === undefined || args === null) return { text: {}, json: {}, bytes: {}, parts: {} };
    if (typeof args !== 'object' || isArray(args) || isView(args) || args instanceof ArrayBufferCtor) {
      return { whole: asJson(call, 'arguments', args) ?? 'null' };
    }
    let units = 0;
    for (const name of keys(args)) {
      const value = args[name];
      if (typeof value === 'string') {
        if (!wellFormed(value)) throw loneSurrogate(call, name);
        units += value.length;
      } else if (value instanceof ArrayBufferCtor || isView(value)) {
        units += value.byteLength;
      }
    }
    if (units > MAX_UNITS) throw tooLarge(call, 'the text and bytes');
    const packed = { text: {}, json: {}, bytes: {}, parts: {} };
    const uploaded = [];
    try {
      for (const name of keys(args)) {
        const value = args[name];
        if (typeof value === 'string' || value instanceof ArrayBufferCtor || isView(value)) {
          const bytes = typeof value !== 'string';
          const text = bytes ? toLatin1(value) : value;
          if (text.length > PART) {
            const id = await upload(text);
            uploaded.push(id);
            packed.parts[name] = { id, bytes };
          } else {
            (bytes ? packed.bytes : packed.text)[name] = text;
          }
        } else if (value !== undefined) {
          const json = asJson(call, name, value);
          if (json !== undefined) packed.json[name] = json;
        }
      }
    } catch (e) {
      for (const id of uploaded) post({ token, part: 'drop', id }).then(noop, noop);
      throw e;
    }
    return packed;
  };

  // A long answer is put together as its parts arrive, so that the page's
  // thread never does it all in one go: bytes are decoded part by part into
  // their place in one Uint8Array; a text grows by concatenation, which the
  // engine keeps as a rope of the parts instead of copying them again.
  const unpack = async (reply) => {
    if (!reply.parcel) return typeof reply.bytes === 'string' ? fromBase64.call(Uint8ArrayCtor, reply.bytes) : reply.value;
    const { id, count, bytes, size } = reply.parcel;
    // The next part is asked for before this one is taken in, so the host
    // prepares one while the page works on the other.
    let next = post({ token, part: 'get', id, index: 0 });
    const take = async (index) => {
      const reply = await next;
      next = index + 1 < count ? post({ token, part: 'get', id, index: index + 1 }) : null;
      return expectOk(reply).value;
    };
    try {
      if (!bytes) {
        let text = '';
        for (let index = 0; index < count; index++) text += await take(index);
        return text;
      }
      const out = new Uint8ArrayCtor(size);
      let at = 0;
      for (let index = 0; index < count; index++) {
        at += setFromBase64.call(out.subarray(at), await take(index)).written;
      }
      if (at !== size) throw new Error('the host sent ' + at + ' of ' + size + ' bytes');
      return out;
    } finally {
      if (next) next.then(noop, noop);  // a part asked for ahead of a failure
    }
  };

  let sending = tokenReady;

  function invoke(service, operation, args) {
    let name = 'call';
    try {
      service = String(service);
      operation = String(operation);
      name = service + '.' + operation;
      const sent = sending.then(async () => {
        if (token === null) throw new HostRefusal('call refused: the host gave this page no bridge token');
        let message;
        try {
          message = { token, service, operation, args: await pack(args, name) };
        } catch (e) {
          if (e instanceof HostRefusal) throw e;
          throw name + ': the arguments cannot be sent to the host (' + describe(e) + ')';
        }
        return { reply: post(message) };  // wrapped: the next call waits for the posting, not the answer
      });
      sending = sent.then(noop, noop);
      return sent
        .then(({ reply }) => reply)
        .then((reply) => unpack(expectOk(reply)))
        .catch((e) => {
          if (e instanceof HostRefusal) throw e.text || name + ': the host gave no answer';
          throw typeof e === 'string' ? e : name + ': ' + describe(e);
        });
    } catch (e) {
      return PromiseCtor.reject(name + ': the arguments cannot be sent to the host (' + describe(e) + ')');
    }
  }

  Object.defineProperty(window, '__HOST_BRIDGE__', {
    value: Object.freeze({ invoke }),
    writable: false, enumerable: false, configurable: false,
  });
})
