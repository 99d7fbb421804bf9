// A ZIP archive of stored (uncompressed) entries, put together as a Blob from the
// entries' own parts: a Blob entry (a slide image the store already holds as a Blob, a
// chosen video file) goes into the archive by reference, so its bytes are neither read
// into the page nor copied, and the browser takes them straight from where it keeps them
// when the download is written. Only the headers, the directory and the content made in
// the page are copied, a few megabytes at a time. An entry's CRC is read from its bytes
// unless it comes with one.
//
// Entries keep the place of their first addition; adding a name again replaces its
// content. The archive is the classic format without extensions (as every LMS reads it):
// more than 65535 entries or 4 GiB are refused with a clear message. Names are UTF-8,
// flagged as such where they are not ASCII.
import { crc32 } from '../formats/crc32.js';

const LOCAL_HEADER = 0x04034b50;
const CENTRAL_HEADER = 0x02014b50;
const END_OF_DIRECTORY = 0x06054b50;
const UTF8_NAMES = 0x0800;
const VERSION = 20; // 2.0: folders; the version made by is MS-DOS, as the attributes are
const DOS_FOLDER = 0x10;
const LIMIT = 0xffffffff;
const MAX_ENTRIES = 0xffff;
// a Blob without a known CRC is read in slices of this size
const SLICE_BYTES = 4 << 20;
// Bytes made in the page are copied into a buffer of this size, which goes to the
// browser as a Blob whenever it is full and is then used again: the page holds no more
// of the archive than that (a Blob copies what it is made from).
const GROUP_BYTES = 4 << 20;
// below this, bytes before a Blob entry stay bytes rather than a Blob of their own
const SMALL_BYTES = 64 << 10;

const NON_ASCII = /[^\x00-\x7f]/;
const encoder = new TextEncoder();

// MS-DOS time and date of a local time (two-second steps, 1980 to 2107).
function dosTime(date) {
  const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

async function blobCrc(blob) {
  let crc = 0;
  for (let at = 0; at < blob.size; at += SLICE_BYTES) {
    crc = crc32(new Uint8Array(await blob.slice(at, at + SLICE_BYTES).arrayBuffer()), crc);
  }
  return crc;
}

// What an entry's content gives the archive: the part (bytes or a Blob), its size and
// its CRC. `content` is text, bytes, a Blob, or `{ blob, crc }` for a Blob whose CRC is
// known.
async function stored(content) {
  if (typeof content === 'string') content = encoder.encode(content);
  if (content instanceof Uint8Array) return { part: content, size: content.length, crc: crc32(content) };
  if (typeof Blob === 'function' && content instanceof Blob) return { part: content, size: content.size, crc: await blobCrc(content) };
  if (content && content.blob instanceof Blob && Number.isInteger(content.crc)) {
    return { part: content.blob, size: content.blob.size, crc: content.crc >>> 0 };
  }
  throw new Error('an entry of the package has no content');
}

function tooLarge() {
  return new Error('the package would be larger than 4 GB or hold more than 65535 files, more than a ZIP archive can');
}

// `date` stamps every entry.
export function storedZip({ date = new Date() } = {}) {
  const entries = new Map(); // name -> { folder, content | load }

  return {
    // An entry whose content is known now.
    file(name, content) {
      entries.set(name, { folder: false, content });
    },
    // A folder entry ("name/").
    folder(name) {
      const key = name.endsWith('/') ? name : `${name}/`;
      if (!entries.has(key)) entries.set(key, { folder: true });
    },
    // An entry whose content `load()` gives when the archive reaches it (content as for
    // `file`, or a promise of it). Bytes it gives are copied before the next entry is
    // loaded, so a loader may give them in a buffer it uses again.
    deferred(name, load) {
      entries.set(name, { folder: false, load });
    },
    // The names of the file entries (not the folders), in archive order.
    fileNames() {
      return [...entries].filter(([, e]) => !e.folder).map(([name]) => name);
    },
    // The archive as a Blob of type `mimeType`. Entries are read one at a time, in order;
    // the first that cannot be read rejects the whole.
    async toBlob(mimeType) {
      if (entries.size > MAX_ENTRIES) throw tooLarge();
      const { time, date: day } = dosTime(date);
      // the archive's parts: Blobs, and the bytes made in the page, gathered in `group`
      const parts = [];
      const group = new Uint8Array(GROUP_BYTES);
      let filled = 0;
      const flush = () => {
        if (filled === 0) return;
        const bytes = group.subarray(0, filled);
        parts.push(filled >= SMALL_BYTES ? new Blob([bytes]) : bytes.slice());
        filled = 0;
      };
      const add = (part) => {
        if (!(part instanceof Uint8Array)) {
          flush();
          parts.push(part);
        } else if (part.length >= GROUP_BYTES) {
          flush();
          parts.push(new Blob([part]));
        } else {
          if (filled + part.length > GROUP_BYTES) flush();
          group.set(part, filled);
          filled += part.length;
        }
      };
      const directory = [];
      let offset = 0;
      for (const [name, entry] of entries) {
        let data = { part: null, size: 0, crc: 0 };
        if (!entry.folder) data = await stored(entry.load ? await entry.load() : entry.content);
        const nameBytes = encoder.encode(name);
        const flags = NON_ASCII.test(name) ? UTF8_NAMES : 0;
        const header = new DataView(new ArrayBuffer(30 + nameBytes.length));
        header.setUint32(0, LOCAL_HEADER, true);
        header.setUint16(4, VERSION, true);
        header.setUint16(6, flags, true);
        header.setUint16(8, 0, true); // stored
        header.setUint16(10, time, true);
        header.setUint16(12, day, true);
        header.setUint32(14, data.crc, true);
        header.setUint32(18, data.size, true);
        header.setUint32(22, data.size, true);
        header.setUint16(26, nameBytes.length, true);
        header.setUint16(28, 0, true);
        new Uint8Array(header.buffer).set(nameBytes, 30);
        directory.push({ nameBytes, flags, crc: data.crc, size: data.size, offset, folder: entry.folder });
        add(new Uint8Array(header.buffer));
        if (data.part) add(data.part);
        offset += header.byteLength + data.size;
        if (offset >= LIMIT) throw tooLarge();
      }
      const directorySize = directory.reduce((n, e) => n + 46 + e.nameBytes.length, 0);
      const tail = new DataView(new ArrayBuffer(directorySize + 22));
      let at = 0;
      for (const e of directory) {
        tail.setUint32(at, CENTRAL_HEADER, true);
        tail.setUint16(at + 4, VERSION, true);
        tail.setUint16(at + 6, VERSION, true);
        tail.setUint16(at + 8, e.flags, true);
        tail.setUint16(at + 10, 0, true);
        tail.setUint16(at + 12, time, true);
        tail.setUint16(at + 14, day, true);
        tail.setUint32(at + 16, e.crc, true);
        tail.setUint32(at + 20, e.size, true);
        tail.setUint32(at + 24, e.size, true);
        tail.setUint16(at + 28, e.nameBytes.length, true);
        // extra field, comment, disk number and internal attributes stay zero
        tail.setUint32(at + 38, e.folder ? DOS_FOLDER : 0, true);
        tail.setUint32(at + 42, e.offset, true);
        new Uint8Array(tail.buffer).set(e.nameBytes, at + 46);
        at += 46 + e.nameBytes.length;
      }
      if (offset + directorySize >= LIMIT) throw tooLarge();
      tail.setUint32(at, END_OF_DIRECTORY, true);
      tail.setUint16(at + 8, directory.length, true);
      tail.setUint16(at + 10, directory.length, true);
      tail.setUint32(at + 12, directorySize, true);
      tail.setUint32(at + 16, offset, true);
      flush();
      return new Blob([...parts, new Uint8Array(tail.buffer)], { type: mimeType });
    },
  };
}
