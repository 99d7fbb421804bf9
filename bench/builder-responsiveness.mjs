// How the Builder page holds up with a large course, in Chromium:
//  1. the longest main-thread task (CDP trace, RunTask on the renderer's main thread)
//     while a slide is removed, a reorder is dropped on the grid, and an import of 10
//     more pages is finished (ready page images become slides, the views take them, their
//     small images are made), with a 300-slide course open (target <= 50 ms); beside it,
//     the same for a whole 10-page PDF import, drawing and encoding its pages included;
//  2. opening a 100-slide project (saved to the browser's store first) until its grid is
//     painted with every image decoded, against parsing its record's text alone
//     (target <= 2x); the store's read of the record alone is reported beside it;
//  3. renderer memory growth (RSS) with the 300-slide grid shown, against the bytes of
//     the course's data URLs (target <= 1.5x).
// Prints min/median/max over the runs; never fails.
import { launch, openBuilder } from '../tests/e2e/browser.mjs';
import { makePdf } from '../tests/fixtures/make-pdf.mjs';
import { slideDataUrls } from './lib/slide-png.mjs';
import { stats, fmt, benchPages, pdfIntoPage, ownRenderers } from './lib/import-stats.mjs';
import { readFileSync } from 'node:fs';

const RUNS = Number(process.env.BENCH_RUNS || 5);
const BIG = 300;
const OPENED = 100;
const MB = 1024 * 1024;

async function traceLongestTask(cdp, action) {
  await cdp.send('Tracing.start', {
    traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] },
    transferMode: 'ReturnAsStream',
  });
  await action();
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await complete;
  let text = '';
  for (;;) {
    const { data, eof, base64Encoded } = await cdp.send('IO.read', { handle: stream });
    text += base64Encoded ? Buffer.from(data, 'base64').toString() : data;
    if (eof) break;
  }
  await cdp.send('IO.close', { handle: stream });
  const parsed = JSON.parse(text);
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const mains = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  let longest = 0;
  for (const e of events) {
    if (e.name === 'RunTask' && e.ph === 'X' && mains.has(`${e.pid}:${e.tid}`)) longest = Math.max(longest, e.dur / 1000);
  }
  return longest;
}

const settle = (page, ms = 600) => page.evaluate((t) => new Promise((r) => setTimeout(r, t)), ms);

// Puts the data URLs into the page (window.__urls) in batches.
async function urlsIntoPage(page, urls) {
  await page.evaluate(() => { window.__urls = []; });
  for (let i = 0; i < urls.length; i += 20) {
    await page.evaluate((batch) => window.__urls.push(...batch), urls.slice(i, i + 20));
  }
}

// A course of the page's data URLs as slides, the grid of step 1 shown with every
// small image made.
async function bigCourse(page) {
  await page.evaluate(() => {
    window.velmora.newProject();
    window.velmora.edit((c, ops) => ops.addSlides(c, window.__urls.map((dataUrl, i) => ({
      name: `page_${String(i + 1).padStart(3, '0')}.png`, image: window.velmora.imageOf(dataUrl), transcript: `text ${i + 1}`,
    }))).course);
  });
  await page.waitForFunction(() => window.velmora.course().slides.every((s) => s.thumbUrl), null, { timeout: 300_000, polling: 500 });
  await settle(page, 1000);
}

function renderersRss() {
  return ownRenderers().reduce((sum, pid) => {
    const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/);
    return sum + (m ? Number(m[1]) * 1024 : 0);
  }, 0);
}

const env = await launch();
try {
  const page = await openBuilder(env);
  const cdp = await env.context.newCDPSession(page);
  const gc = () => cdp.send('HeapProfiler.collectGarbage');

  // 3. memory, from the empty editor to the 300-slide grid
  await page.evaluate(() => window.velmora.newProject());
  const urls = slideDataUrls(BIG);
  const urlBytes = urls.reduce((n, u) => n + u.length, 0);
  const memRatios = [];
  const growthMb = [];
  for (let r = 0; r < Math.min(RUNS, 3); r++) {
    await page.evaluate(() => { window.__urls = null; window.velmora.newProject(); });
    await gc();
    await settle(page, 1000);
    const before = renderersRss();
    await urlsIntoPage(page, urls);
    await bigCourse(page);
    await page.evaluate(() => { window.__urls = null; });
    await gc();
    await settle(page, 1000);
    const growth = renderersRss() - before;
    growthMb.push(growth / MB);
    memRatios.push(growth / urlBytes);
  }

  // 1. longest tasks with the 300-slide course open
  const removal = [];
  const drop = [];
  for (let r = 0; r < RUNS; r++) {
    removal.push(await traceLongestTask(cdp, async () => {
      await page.evaluate((i) => window.velmora.removeSlide(i), 100 + r * 17);
      await settle(page);
    }));
    await page.evaluate(() => window.velmora.undoRemoval());
    await settle(page);
    drop.push(await traceLongestTask(cdp, async () => {
      await page.evaluate(([from, to]) => {
        const cards = document.querySelectorAll('#slideGrid .slide-card');
        const dt = new DataTransfer();
        const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
        fire(cards[from], 'dragstart');
        fire(cards[to], 'dragover');
        fire(cards[to], 'drop');
        fire(cards[from], 'dragend');
      }, [10 + r, 250 - r * 3]);
      await settle(page);
    }));
  }
  // The import's finishing: ten pages that are ready (the PDF's own pages, as the import
  // above drew them) become slides, the grid takes them and their small images are made.
  // The whole PDF import is reported beside it; it also holds drawing the pages with
  // pdf.js and handing them to the PNG encoder.
  await pdfIntoPage(page, await makePdf(benchPages(10)), 'ten.pdf');
  const wholeImport = [];
  const importOf = async (files) => {
    const count = await page.evaluate(() => window.velmora.course().slides.length);
    return traceLongestTask(cdp, async () => {
      await page.evaluate((pdf) => window.velmora.handleFiles(pdf ? [window.__benchPdf] : window.__benchPages), files === 'pdf');
      await page.waitForFunction((n) => window.velmora.course().slides.length === n
        && window.velmora.course().slides.every((s) => s.thumbUrl), count + 10, { timeout: 120_000, polling: 100 });
      await settle(page);
    });
  };
  for (let r = 0; r < RUNS; r++) wholeImport.push(await importOf('pdf'));
  await page.evaluate(() => {
    window.__benchPages = window.velmora.course().slides.slice(-10)
      .map(({ name, image }) => new File([image.blob], name, { type: 'image/png' }));
  });
  const finishing = [];
  for (let r = 0; r < RUNS; r++) finishing.push(await importOf('pages'));

  // 2. opening a 100-slide project against parsing its stored text
  const openRatios = [];
  const openMs = [];
  const parseMs = [];
  const readMs = [];
  await urlsIntoPage(page, urls.slice(0, OPENED));
  await bigCourse(page);
  // Stored as the author would store it (Save), opened from the store each run; the
  // baseline parses the same record as text, as the desktop host hands it over.
  const projectId = await page.evaluate(async () => {
    window.__urls = null;
    window.velmora.edit((c, ops) => ops.setFields(c, { title: 'Bench' }));
    if (!await window.velmora.saveAndStay()) throw new Error('the project was not stored');
    const c = window.velmora.course();
    const id = window.velmora.state.currentProjectId;
    const slides = await Promise.all(c.slides.map(async ({ id: slideId, name, image, thumbUrl }) => ({
      id: slideId, name, dataUrl: await window.velmora.imageDataUrl(image), thumbUrl,
    })));
    window.__stored = JSON.stringify({
      id, title: c.title, subtitle: c.subtitle, slides,
      hotspots: c.hotspots, transcripts: c.transcripts, selectedAnimation: c.transition, createdAt: null,
      updatedAt: new Date().toISOString(), thumbnail: null, hasMp4Warning: false, exportSettings: null,
    });
    window.velmora.discardAndExit();
    return id;
  });
  for (let r = 0; r < RUNS; r++) {
    await gc();
    await settle(page, 500);
    const [open, parse, read] = await page.evaluate(async (id) => {
      const t0 = performance.now();
      await window.velmora.loadProject(id);
      const imgs = [...document.querySelectorAll('#slideGrid .slide-card img')];
      if (imgs.length !== window.velmora.course().slides.length || imgs.length === 0) throw new Error('the project did not open');
      await Promise.all(imgs.map((img) => img.decode().catch(() => {})));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const opened = performance.now() - t0;
      if (window.velmora.course().slides.some((s) => !s.image)) throw new Error('the images did not arrive');
      const t1 = performance.now();
      JSON.parse(window.__stored);
      const parsed = performance.now() - t1;
      window.velmora.discardAndExit();
      // what the browser's store alone takes to hand the record over
      const t2 = performance.now();
      await new Promise((resolve, reject) => {
        const request = indexedDB.open('velmora');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const db = request.result;
          const get = db.transaction('records').objectStore('records').get(id);
          get.onsuccess = () => { db.close(); resolve(get.result); };
          get.onerror = () => reject(get.error);
        };
      });
      return [opened, parsed, performance.now() - t2];
    }, projectId);
    openMs.push(open);
    parseMs.push(parse);
    readMs.push(read);
    openRatios.push(open / parse);
  }

  console.log(`Builder responsiveness, ${BIG}-slide course, ${RUNS} runs`);
  console.log(`  longest task, removing a slide ms:       ${fmt(stats(removal), 1)}   (target <= 50)`);
  console.log(`  longest task, dropping a reorder ms:     ${fmt(stats(drop), 1)}   (target <= 50)`);
  console.log(`  longest task, finishing an import of 10 pages ms: ${fmt(stats(finishing), 1)}   (target <= 50)`);
  console.log(`  longest task, a whole 10-page PDF import ms:      ${fmt(stats(wholeImport), 1)}   (drawing and encoding the pages included)`);
  console.log(`Opening a ${OPENED}-slide project (${(urls.slice(0, OPENED).join('').length / MB).toFixed(1)} MB of images)`);
  console.log(`  open to painted grid ms:                 ${fmt(stats(openMs), 1)}`);
  console.log(`  parsing its stored text ms:              ${fmt(stats(parseMs), 1)}`);
  console.log(`  reading its record from IndexedDB ms:    ${fmt(stats(readMs), 1)}   (the store's read alone, part of opening)`);
  console.log(`  open / parse:                            ${fmt(stats(openRatios), 2)}   (target <= 2)`);
  console.log(`Memory with the ${BIG}-slide grid shown (${(urlBytes / MB).toFixed(1)} MB of slide data URLs)`);
  console.log(`  renderer RSS growth MB:                  ${fmt(stats(growthMb), 1)}`);
  console.log(`  growth / data URL bytes:                 ${fmt(stats(memRatios), 2)}   (target <= 1.5)`);
  await page.close();
} catch (err) {
  console.log('builder responsiveness benchmark could not run:', err.stack || err.message);
} finally {
  await env.close();
}
