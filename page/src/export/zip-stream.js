// The archive as a Blob, from JSZip's stream rather than its one-piece output, and with
// entries whose bytes are read only when the archive reaches them.
//
// JSZip takes an entry's content as a promise and reads it block by block once it comes
// to that entry, in the order the entries were added. A deferred entry's promise is
// settled when the entry before it has been written out, so only the entry being stored
// is held decoded. Each entry comes out of the stream whole (header, then its blocks, all
// in one go, since sizes and CRC go in the header), and the blocks are copied into parts
// of about a megabyte. Once an entry's blocks are in a part, the buffer it was decoded
// into serves the next entries.
//
// Where the browser can make a Blob from a stream of bytes, the parts go to it as they
// are made: the browser stores them while the archive is still being built, so the page
// holds about one part and one slide, and the Blob is ready soon after the last part.
// Elsewhere the parts are kept and made into one Blob at the end (one Blob of many parts
// costs the browser far less than a Blob per part).

const PART_BYTES = 1 << 20;
// free buffers kept for the next entries; the largest are kept
const SPARE_BUFFERS = 8;

function bufferPool() {
  const free = [];
  return {
    // A buffer of at least n bytes: a free one if one is large enough, else a new one.
    take(n) {
      const i = free.findIndex((b) => b.length >= n);
      return i >= 0 ? free.splice(i, 1)[0] : new Uint8Array(n);
    },
    give(buffers) {
      free.push(...buffers);
      free.sort((a, b) => b.length - a.length);
      free.length = Math.min(free.length, SPARE_BUFFERS);
    },
  };
}

// Whether `new Response(stream).blob()` works here.
function blobsFromStreams() {
  try {
    return typeof ReadableStream === 'function' && typeof Response === 'function'
      && new Response(new ReadableStream()).body instanceof ReadableStream;
  } catch {
    return false;
  }
}

// Where the parts go: `write(part)` hands over a Uint8Array the sink may keep, `end()`
// gives a promise of the Blob, `fail(err)` drops what was written.
function streamingSink(mimeType) {
  let control;
  const stream = new ReadableStream({ start(c) { control = c; } });
  const blob = new Response(stream, { headers: { 'Content-Type': mimeType } }).blob()
    // the content type gives the Blob its type; a slice sets it where it did not
    .then((b) => (b.type === mimeType ? b : b.slice(0, b.size, mimeType)));
  return {
    write(part) { control.enqueue(part); },
    end() {
      control.close();
      return blob;
    },
    fail(err) {
      control.error(err);
      blob.catch(() => {});
    },
  };
}

function collectingSink(mimeType) {
  let parts = [];
  return {
    write(part) { parts.push(part); },
    end() { return Promise.resolve(new Blob(parts, { type: mimeType })); },
    fail() { parts = []; },
  };
}

// `zip` is a JSZip; entries go into it through `file` and `deferred`, in archive order.
export function streamedZip(zip) {
  const waiting = new Map(); // name of a deferred entry -> { load, resolve, reject }

  return {
    // An entry whose content is known now (text, bytes).
    file(name, content, options) {
      zip.file(name, content, options);
    },
    // An entry whose content `load(take)` gives when the archive reaches it: a Uint8Array,
    // or a promise of one. `take(n)` lends a buffer of at least n bytes to decode into,
    // which is used again once the entry is stored.
    deferred(name, load) {
      const content = new Promise((resolve, reject) => waiting.set(name, { load, resolve, reject }));
      zip.file(name, content, { binary: true });
    },
    // The whole archive as a Blob of type `mimeType`. JSZip's generate options apply;
    // `{ stream: false }` keeps the parts in the page until the end.
    toBlob(mimeType, options = {}) {
      const { stream = blobsFromStreams(), ...generate } = options;
      return new Promise((resolve, reject) => {
        const sink = stream ? streamingSink(mimeType) : collectingSink(mimeType);
        // deferred entries in the order JSZip writes its entries
        const order = Object.keys(zip.files).filter((n) => waiting.has(n));
        const pool = bufferPool();
        // blocks are copied into `staging`, which becomes a part whenever it is full
        let staging = new Uint8Array(PART_BYTES);
        let filled = 0;
        let lent = []; // buffers lent to the entry being loaded or stored
        let next = 0; // index in `order` of the next entry to load
        let loading = false;
        let current = null;
        let failed = false;

        const fail = (err) => {
          if (failed) return;
          failed = true;
          staging = null;
          sink.fail(err);
          // the entries not loaded yet end too, so that nothing waits on them
          for (const name of order.slice(next)) waiting.get(name).reject(err);
          reject(err);
        };
        const toPart = () => {
          if (filled === 0) return;
          sink.write(staging.subarray(0, filled));
          staging = new Uint8Array(PART_BYTES);
          filled = 0;
        };
        const copy = (block) => {
          let at = 0;
          while (at < block.length) {
            const n = Math.min(block.length - at, PART_BYTES - filled);
            staging.set(at === 0 && n === block.length ? block : block.subarray(at, at + n), filled);
            filled += n;
            at += n;
            if (filled === PART_BYTES) toPart();
          }
        };
        const loadNext = () => {
          if (loading || failed || next >= order.length) return;
          const entry = waiting.get(order[next]);
          next += 1;
          loading = true;
          const take = (n) => {
            const buffer = pool.take(n);
            lent.push(buffer);
            return buffer;
          };
          Promise.resolve()
            .then(() => entry.load(take))
            .then(entry.resolve, (err) => {
              entry.reject(err);
              fail(err);
            });
        };
        // Runs once an entry has come out whole: its buffer is free for the next one.
        const written = (name) => {
          if (!waiting.has(name)) return;
          waiting.delete(name);
          loading = false;
          pool.give(lent);
          lent = [];
          loadNext();
        };

        zip.generateInternalStream({ ...generate, type: 'uint8array', streamFiles: false })
          .on('data', (block, meta) => {
            if (failed) return;
            copy(block);
            // an entry's blocks come in one synchronous run, so the entry is out once it ends
            const name = meta && meta.currentFile;
            if (name !== current) {
              current = name;
              if (name !== null) queueMicrotask(() => written(name));
            }
          })
          .on('error', fail)
          .on('end', () => {
            if (failed) return;
            toPart();
            sink.end().then(resolve, reject);
          })
          .resume();
        loadNext();
      });
    },
  };
}
