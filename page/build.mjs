// Builds the Builder page: one self-contained dist/builder.html (markup, styles and
// script inline, logos as PNG data) plus the offline libraries in dist/vendor/.
import { build } from 'esbuild';
import { readFileSync, writeFileSync, mkdirSync, copyFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { transitionCss, transitionsSource } from './src/preview/transitions.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const src = join(root, 'page', 'src');
const dist = join(root, 'dist');
const require = createRequire(import.meta.url);

const vendorFiles = [
  ['pdfjs-dist/build/pdf.min.js', 'pdf.min.js'],
  ['pdfjs-dist/build/pdf.worker.min.js', 'pdf.worker.min.js'],
  ['jszip/dist/jszip.min.js', 'jszip.min.js'],
  ...[400, 500, 600, 700].map((w) => [
    `@fontsource/inter/files/inter-latin-${w}-normal.woff2`,
    `inter-latin-${w}-normal.woff2`,
  ]),
];

function pngDataUrl(file) {
  return 'data:image/png;base64,' + readFileSync(join(root, 'page', 'assets', file)).toString('base64');
}

// Partials are included by `<!-- include: name.html -->` lines, recursively.
function expandIncludes(text, depth = 0) {
  if (depth > 8) throw new Error('include nesting too deep');
  return text.replace(/^[ \t]*<!-- include: ([\w.-]+) -->[ \t]*$/gm, (_, name) =>
    expandIncludes(readFileSync(join(src, 'markup', name), 'utf8'), depth + 1));
}

export async function buildPage({ outDir = dist, minify = true } = {}) {
  const scriptOptions = { bundle: true, format: 'iife', target: ['es2020'], minify, write: false, legalComments: 'none' };
  const js = await build({
    ...scriptOptions,
    entryPoints: [join(src, 'main.js')],
    loader: { '.player.js': 'text', '.player.css': 'text' },
    // the transition code as written, for the player pages the bundle generates
    define: { TRANSITIONS_SOURCE: JSON.stringify(transitionsSource) },
  });
  // The page's setImmediate, which must be in place before the ZIP library loads.
  const immediate = await build({
    ...scriptOptions,
    stdin: { contents: "import { installImmediate } from './export/immediate.js'; installImmediate(window);", resolveDir: src },
  });
  const css = await build({
    entryPoints: [join(src, 'styles', 'main.css')],
    bundle: true,
    minify,
    write: false,
    loader: { '.svg': 'dataurl' },
  });
  // A closing script tag inside the bundle would end the inline script early.
  const script = js.outputFiles[0].text.replace(/<\/script/gi, '<\\/script');
  let html = expandIncludes(readFileSync(join(src, 'index.html'), 'utf8'));
  html = html
    .replace('__LOGO_LIGHT__', () => pngDataUrl('logo-light.png'))
    .replace('__LOGO_DARK__', () => pngDataUrl('logo-dark.png'))
    .replace('/*IMMEDIATE*/', () => immediate.outputFiles[0].text.replace(/<\/script/gi, '<\\/script'))
    .replace('/*STYLES*/', () => css.outputFiles[0].text + transitionCss('anim'))
    .replace('/*SCRIPT*/', () => script);

  rmSync(outDir, { recursive: true, force: true });
  mkdirSync(join(outDir, 'vendor'), { recursive: true });
  writeFileSync(join(outDir, 'builder.html'), html);
  for (const [from, to] of vendorFiles) copyFileSync(require.resolve(from), join(outDir, 'vendor', to));
  return { html };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { html } = await buildPage();
  console.log(`dist/builder.html ${Buffer.byteLength(html)} bytes, ${vendorFiles.length} vendor files`);
}
