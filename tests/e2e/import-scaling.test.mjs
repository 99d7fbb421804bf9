// Very large images are brought down to a long side of 3840 px in their own format, with
// a notice naming the file; smaller ones keep their bytes exactly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openBuilder } from './browser.mjs';
import { encodeRgbPng } from '../fixtures/png.mjs';
import { newCourse, chooseFiles, waitForNotices, watchNotices } from './authoring-helpers.mjs';

let env;

before(async () => {
  env = await launch();
});

after(async () => {
  await env?.close();
});

// An RGB PNG with a diagonal gradient, so that it is no trivial image to encode.
function gradientPng(width, height) {
  const row = 1 + width * 3;
  const raw = Buffer.alloc(row * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const o = y * row + 1 + x * 3;
      raw[o] = (x * 255) / width;
      raw[o + 1] = (y * 255) / height;
      raw[o + 2] = ((x + y) >> 3) & 255;
    }
  }
  return encodeRgbPng(width, height, raw, 1);
}

// The luminance quantization table libjpeg writes for a quality of q (natural order is
// irrelevant here: the values are compared as a sorted list).
const BASE_LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
  14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
  49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99];
function lumaTable(q) {
  const scale = q < 50 ? 5000 / q : 200 - 2 * q;
  return BASE_LUMA.map((v) => Math.min(255, Math.max(1, Math.floor((v * scale + 50) / 100)))).sort((a, b) => a - b);
}
function firstQuantTable(jpeg) {
  const at = jpeg.indexOf(Buffer.from([0xff, 0xdb]));
  return [...jpeg.subarray(at + 5, at + 5 + 64)].sort((a, b) => a - b);
}

// Each slide's image decoded, with its data URL and the size its image value states.
const slidesDecoded = (page) => page.evaluate(() => Promise.all(window.velmora.course().slides.map(async (s) => {
  const dataUrl = await window.velmora.imageDataUrl(s.image);
  const stated = [s.image.width, s.image.height];
  return new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve({ name: s.name, dataUrl, width: img.naturalWidth, height: img.naturalHeight, stated });
    img.onerror = () => resolve({ name: s.name, dataUrl, width: 0, height: 0, stated });
    img.src = dataUrl;
  });
})));

test('an 8000 × 6000 JPEG becomes a 3840 × 2880 JPEG at quality 0.9, with a notice naming it', async () => {
  const page = await openBuilder(env);
  await newCourse(page);
  // a photo-sized JPEG made in the page, imported as a chosen file would be
  await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 8000;
    canvas.height = 6000;
    const ctx = canvas.getContext('2d');
    const g = ctx.createLinearGradient(0, 0, 8000, 6000);
    g.addColorStop(0, '#0b5'); g.addColorStop(1, '#f60');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 8000, 6000);
    ctx.fillStyle = '#fff';
    ctx.font = '600px sans-serif';
    ctx.fillText('Large photo', 600, 3200);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.8));
    canvas.width = 0;
    window.velmora.handleFiles([new File([blob], 'big photo.jpg', { type: 'image/jpeg' })]);
  });
  assert.deepEqual(await waitForNotices(page), ['“big photo.jpg” (8000 × 6000 px) was scaled down to 3840 × 2880 px.']);
  const [slide] = await slidesDecoded(page);
  assert.deepEqual([slide.name, slide.width, slide.height, ...slide.stated], ['big photo.jpg', 3840, 2880, 3840, 2880]);
  assert.ok(slide.dataUrl.startsWith('data:image/jpeg;base64,'));
  const bytes = Buffer.from(slide.dataUrl.split(',')[1], 'base64');
  assert.deepEqual(firstQuantTable(bytes), lumaTable(90), 'encoded at quality 0.9');
  await page.close();
});

test('PNGs: larger ones scaled in PNG, ones within 3840 px kept byte for byte without a notice', async () => {
  const files = {
    'wide.png': gradientPng(5000, 1000),
    'full-hd.png': gradientPng(1920, 1080),
    'uhd.png': gradientPng(3840, 2160),
  };
  const page = await openBuilder(env);
  await newCourse(page);
  await watchNotices(page);
  await chooseFiles(page, Object.entries(files).map(([name, buffer]) => ({ name, mimeType: 'image/png', buffer })));
  await page.waitForFunction(() => window.velmora.course().slides.length === 3, null, { timeout: 30000 });
  const slides = Object.fromEntries((await slidesDecoded(page)).map((s) => [s.name, s]));
  assert.deepEqual([slides['wide.png'].width, slides['wide.png'].height, ...slides['wide.png'].stated], [3840, 768, 3840, 768]);
  assert.ok(slides['wide.png'].dataUrl.startsWith('data:image/png;base64,'));
  for (const name of ['full-hd.png', 'uhd.png']) {
    assert.equal(slides[name].dataUrl, 'data:image/png;base64,' + files[name].toString('base64'), name);
  }
  // every notice shown, even one whose time on screen is already over
  assert.deepEqual(await page.evaluate(() => window.__notices.map((n) => n.text)),
    ['“wide.png” (5000 × 1000 px) was scaled down to 3840 × 768 px.']);
  await page.close();
});
