// A ZIP archive whose entries are all stored (method 0), built as a Blob from parts: the
// bytes added go into Blobs of a few megabytes as the archive grows (each entry a slice of
// one), so the page holds no second copy of the course and makes few Blobs, which are
// costly one by one. The CRC-32 is computed eight bytes at a time.
// Entries keep the order in which their names were first added; adding a name again
// replaces its content in place. Names are written in UTF-8 (flag bit 11). Uses only Blob
// and TextEncoder, so it runs in Node as well as in the page.

const CRC_TABLES = (() => {
  const t = new Int32Array(256 * 8);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c;
  }
  for (let n = 0; n < 256; n++) {
    for (let k = 1; k < 8; k++) t[k * 256 + n] = (t[(k - 1) * 256 + n] >>> 8) ^ t[t[(k - 1) * 256 + n] & 0xff];
  }
  return t;
})();

export function crc32(bytes, crc = 0) {
  const t = CRC_TABLES;
  let c = ~crc;
  let i = 0;
  const end8 = bytes.length - (bytes.length % 8);
  for (; i < end8; i += 8) {
    const a = (c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24)));
    c = t[1792 + (a & 0xff)] ^ t[1536 + ((a >>> 8) & 0xff)] ^ t[1280 + ((a >>> 16) & 0xff)] ^ t[1024 + (a >>> 24)]
      ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
  }
  for (; i < bytes.length; i++) c = (c >>> 8) ^ t[(c ^ bytes[i]) & 0xff];
  return ~c >>> 0;
}

const LIMIT = 0xffffffff;
const GROUP_BYTES = 4 * 1024 * 1024;

// Date and time in the two 16-bit MS-DOS fields that ZIP headers use (local time).
function dosDateTime(d) {
  const year = Math.max(1980, d.getFullYear());
  return {
    time: (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1),
    date: ((year - 1980) << 9) | ((d.getMonth() + 1) << 5) | d.getDate(),
  };
}

function header(size, fill) {
  const bytes = new Uint8Array(size);
  fill(new DataView(bytes.buffer));
  return bytes;
}

export class StoredZip {
  constructor(when = new Date()) {
    this.entries = new Map();
    this.stamp = dosDateTime(when);
    this.encoder = new TextEncoder();
    this.group = []; // [entry, bytes] not yet in a Blob
    this.groupBytes = 0;
  }

  // A file from a text or from bytes.
  file(name, data) {
    const bytes = typeof data === 'string' ? this.encoder.encode(data) : data;
    const entry = { crc: crc32(bytes), size: bytes.length, body: null };
    this.entries.set(name, entry);
    this.group.push([entry, bytes]);
    this.groupBytes += bytes.length;
    if (this.groupBytes >= GROUP_BYTES) this.flush();
    return this;
  }

  // Puts the bytes added since the last flush into one Blob.
  flush() {
    if (!this.group.length) return;
    const blob = new Blob(this.group.map(([, bytes]) => bytes));
    let at = 0;
    for (const [entry, bytes] of this.group) {
      entry.body = blob.slice(at, at + bytes.length);
      at += bytes.length;
    }
    this.group = [];
    this.groupBytes = 0;
  }

  // A file from a Blob (a File the author chose): read once for its CRC, stored as it is.
  async blobFile(name, blob) {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    this.entries.set(name, { crc: crc32(bytes), size: bytes.length, body: blob });
    return this;
  }

  folder(name) {
    const dir = name.endsWith('/') ? name : name + '/';
    this.entries.set(dir, { crc: 0, size: 0, body: null, dir: true });
    return this;
  }

  // The names of the files (not folders), in archive order.
  fileNames() {
    return [...this.entries].filter(([, e]) => !(e && e.dir)).map(([name]) => name);
  }

  // Holds a name's place for content that is only known later.
  reserve(name) {
    if (!this.entries.has(name)) this.entries.set(name, null);
    return this;
  }

  toBlob() {
    this.flush();
    const parts = [];
    const central = [];
    let offset = 0;
    const { time, date } = this.stamp;
    if (this.entries.size > 0xffff) throw new Error('too many files for a ZIP archive.');
    for (const [name, e] of this.entries) {
      if (!e) throw new Error(`no content for ${name}.`);
      const nameBytes = this.encoder.encode(name);
      if (e.size > LIMIT || offset > LIMIT) throw new Error('the package is too large for a ZIP archive (over 4 GB).');
      const fields = (v, at) => {
        v.setUint16(at, 20, true); // version needed: 2.0
        v.setUint16(at + 2, 0x0800, true); // names in UTF-8
        v.setUint16(at + 4, 0, true); // stored
        v.setUint16(at + 6, time, true);
        v.setUint16(at + 8, date, true);
        v.setUint32(at + 10, e.crc, true);
        v.setUint32(at + 14, e.size, true);
        v.setUint32(at + 18, e.size, true);
        v.setUint16(at + 22, nameBytes.length, true);
      };
      parts.push(header(30, (v) => { v.setUint32(0, 0x04034b50, true); fields(v, 4); }), nameBytes);
      if (e.body) parts.push(e.body);
      central.push(header(46, (v) => {
        v.setUint32(0, 0x02014b50, true);
        v.setUint16(4, 20, true); // made by: MS-DOS attributes, 2.0
        fields(v, 6);
        v.setUint32(38, e.dir ? 0x10 : 0, true);
        v.setUint32(42, offset, true);
      }), nameBytes);
      offset += 30 + nameBytes.length + e.size;
    }
    const centralSize = central.reduce((n, p) => n + p.length, 0);
    if (offset > LIMIT) throw new Error('the package is too large for a ZIP archive (over 4 GB).');
    const end = header(22, (v) => {
      v.setUint32(0, 0x06054b50, true);
      v.setUint16(8, this.entries.size, true);
      v.setUint16(10, this.entries.size, true);
      v.setUint32(12, centralSize, true);
      v.setUint32(16, offset, true);
    });
    return new Blob([...parts, ...central, end], { type: 'application/zip' });
  }
}
