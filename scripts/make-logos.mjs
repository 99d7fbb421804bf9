// Renders the header logos (light and dark theme) from their SVG artwork to PNG.
// Run once when the artwork changes; the PNGs are committed in page/assets/.
import { chromium } from 'playwright-core';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const mark = `
  <rect x="2" y="2" width="60" height="60" rx="14" fill="#f97316"/>
  <path d="M14 16 h12 l6 14 6 -14 h12 l-13 32 h-10 z" fill="#fff"/>
  <path d="M18 52 q14 -6 28 0" fill="none" stroke="#fff" stroke-opacity="0.6" stroke-width="3" stroke-linecap="round"/>`;
const svg = (text) => `<svg xmlns="http://www.w3.org/2000/svg" width="248" height="64" viewBox="0 0 248 64">${mark}
  <text x="76" y="44" font-family="DejaVu Sans, Arial, sans-serif" font-weight="700" font-size="34" letter-spacing="-0.5" fill="${text}">Velmora</text></svg>`;

const ctx = await chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), 'logo-')), {
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const page = await ctx.newPage();
for (const [name, color] of [['logo-light.png', '#1a1a2e'], ['logo-dark.png', '#ffffff']]) {
  await page.setContent(`<body style="margin:0;background:transparent">${svg(color)}</body>`);
  const png = await page.locator('svg').screenshot({ omitBackground: true });
  writeFileSync(join('page', 'assets', name), png);
}
await ctx.close();
