// Small helpers shared by the import benchmarks.
export function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  return { min: sorted[0], median, max: sorted[sorted.length - 1] };
}

export const fmt = (s, digits = 2, unit = '') =>
  `min ${s.min.toFixed(digits)}${unit}  median ${s.median.toFixed(digits)}${unit}  max ${s.max.toFixed(digits)}${unit}`;

// Slide-like pages: a title, a few lines of body text and some shapes.
export function benchPages(n) {
  return Array.from({ length: n }, (_, i) => [
    `Slide ${i + 1}: quarterly review`,
    'Revenue grew in every region while costs stayed flat.',
    `Point ${i % 7} - customers, partners and product lines`,
  ]);
}

// Puts the PDF's bytes into the page as a File under window.__benchPdf.
export async function pdfIntoPage(page, bytes, name) {
  await page.evaluate(([b64, fileName]) => {
    const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    window.__benchPdf = new File([data], fileName, { type: 'application/pdf' });
  }, [Buffer.from(bytes).toString('base64'), name]);
}

// The renderer processes of the browser that this benchmark started (descendants of
// this process whose command line says --type=renderer), read from /proc.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';

function children() {
  const map = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!map.has(ppid)) map.set(ppid, []);
      map.get(ppid).push(Number(name));
    } catch {
      // the process ended meanwhile
    }
  }
  return map;
}

export function ownRenderers() {
  const tree = children();
  const out = [];
  const walk = (pid) => {
    for (const child of tree.get(pid) || []) {
      try {
        if (readFileSync(`/proc/${child}/cmdline`, 'utf8').includes('--type=renderer')) out.push(child);
      } catch {
        // gone
      }
      walk(child);
    }
  };
  walk(process.pid);
  return out;
}

const statusKb = (pid, field) => {
  const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`${field}:\\s+(\\d+) kB`));
  return m ? Number(m[1]) * 1024 : 0;
};

// Starts a peak-RSS window on each renderer; returns a function giving the largest
// growth (peak RSS during the window less RSS at its start) among them, in bytes, or
// null where /proc refuses the reset.
export function rssPeakWindow() {
  const start = new Map();
  for (const pid of ownRenderers()) {
    try {
      writeFileSync(`/proc/${pid}/clear_refs`, '5');
      start.set(pid, statusKb(pid, 'VmRSS'));
    } catch {
      return () => null;
    }
  }
  return () => {
    let growth = 0;
    for (const [pid, rss] of start) {
      try {
        growth = Math.max(growth, statusKb(pid, 'VmHWM') - rss);
      } catch {
        // gone
      }
    }
    return growth;
  };
}
