// Builds the Builder page: one self-contained dist/builder.html (markup, styles and
// script inline, logos as PNG data, its content-security policy) plus the offline
// libraries in dist/vendor/.
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync, mkdirSync, copyFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { transitionCss } from './src/preview/transitions.js';
import { VIDEO_HOSTS } from './src/player/policy.js';
import { playerScriptText } from './player-script.mjs';
import { playerScriptDigest } from './src/player/generator.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const src = join(root, 'page', 'src');
const dist = join(root, 'dist');
const require = createRequire(import.meta.url);

const vendorFiles = [
  ['pdfjs-dist/build/pdf.min.js', 'pdf.min.js'],
  ['pdfjs-dist/build/pdf.worker.min.js', 'pdf.worker.min.js'],
  ...[400, 500, 600, 700].map((w) => [
    `@fontsource/inter/files/inter-latin-${w}-normal.woff2`,
    `inter-latin-${w}-normal.woff2`,
  ]),
];

// The licence texts of what the page ships, after the notices that list them: the
// project's own licence and the texts exactly as each package carries them.
const LICENCE_TEXTS = [
  ['PDF.js (Apache License 2.0)', 'pdfjs-dist/LICENSE'],
  ['Inter (SIL Open Font License 1.1)', '@fontsource/inter/LICENSE'],
];

function noticesText() {
  const rule = '='.repeat(78);
  const parts = [readFileSync(join(root, 'THIRD_PARTY_NOTICES'), 'utf8').trimEnd()];
  for (const [name, file] of LICENCE_TEXTS) {
    parts.push(`${rule}\n${name}\n${rule}\n\n${readFileSync(require.resolve(file), 'utf8').trimEnd()}`);
  }
  return `${parts.join('\n\n')}\n`;
}

// The hotspots' video players, as the player's lightbox embeds them.
const VIDEO_FRAME_ORIGINS = Object.values(VIDEO_HOSTS);

// The page's inline scripts, as the browser hashes them: the text between the tags after
// the HTML parser has turned CR LF and CR into LF.
function inlineScriptHashes(html) {
  return [...html.replace(/\r\n?/g, '\n').matchAll(/<script>([\s\S]*?)<\/script>/g)].map(([, text]) =>
    `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`);
}

// Script only from the page's own origin, the inline scripts it was built with and the
// Course player's script (its full-screen preview frame takes this policy too); workers
// also from blob: (the import's encoders and page drawers are made from text).
// The host sends the same policy with every answer of its built-in origin (the asset
// embedder takes it from this page's meta element).
function contentSecurityPolicy(scriptHashes) {
  return [
    "default-src 'self'",
    `script-src 'self' ${scriptHashes.join(' ')}`,
    "worker-src 'self' blob:",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "media-src 'self' data: blob:",
    "font-src 'self' data:",
    "connect-src 'self' data: blob:",
    `frame-src ${VIDEO_FRAME_ORIGINS.join(' ')}`,
    "object-src 'none'",
    "base-uri 'none'",
  ].join('; ');
}

// The policy in a meta element right after the charset, before any script it governs.
// The attribute value is written as it is, so it may hold no character that markup
// would need escaped.
function withPolicy(html, frameScriptHashes) {
  const policy = contentSecurityPolicy([...inlineScriptHashes(html), ...frameScriptHashes]);
  if (/["&<>]/.test(policy)) throw new Error('the content-security policy needs escaping in markup');
  const meta = `<meta http-equiv="Content-Security-Policy" content="${policy}">`;
  if (!html.includes('<meta charset="utf-8">\n')) throw new Error('builder.html lost its charset line');
  return html.replace('<meta charset="utf-8">\n', () => `<meta charset="utf-8">\n${meta}\n`);
}

function pngDataUrl(file) {
  return 'data:image/png;base64,' + readFileSync(join(root, 'page', 'assets', file)).toString('base64');
}

// Partials are included by `<!-- include: name.html -->` lines, recursively.
function expandIncludes(text, depth = 0) {
  if (depth > 8) throw new Error('include nesting too deep');
  return text.replace(/^[ \t]*<!-- include: ([\w.-]+) -->[ \t]*$/gm, (_, name) =>
    expandIncludes(readFileSync(join(src, 'markup', name), 'utf8'), depth + 1));
}

// Scripts that run elsewhere than the page, each bundled on its own from its modules,
// given to the page bundle as text: `import script from 'velmora:NAME'` gives the text
// that `texts[NAME]()` makes (the Course player's script, the import's workers).
function scriptTexts(texts) {
  return {
    name: 'script-texts',
    setup(bundle) {
      bundle.onResolve({ filter: /^velmora:/ }, (args) => {
        const name = args.path.slice('velmora:'.length);
        if (!Object.hasOwn(texts, name)) return { errors: [{ text: `no script text named ${args.path}` }] };
        return { path: name, namespace: 'script-text' };
      });
      bundle.onLoad({ filter: /.*/, namespace: 'script-text' }, async (args) => ({
        contents: await texts[args.path](), loader: 'text',
      }));
    },
  };
}

export async function buildPage({ outDir = dist, minify = true } = {}) {
  let playerScript = null;
  const scriptOptions = { bundle: true, format: 'iife', target: ['es2020'], minify, write: false, legalComments: 'none' };
  // The import's workers, each bundled from its module on its own: the page starts them
  // from this text.
  const workerText = async (entry) => (await build({ ...scriptOptions, entryPoints: [join(src, 'import', entry)] }))
    .outputFiles[0].text;
  const js = await build({
    ...scriptOptions,
    entryPoints: [join(src, 'main.js')],
    loader: { '.player.css': 'text' },
    plugins: [scriptTexts({
      'player-script': async () => (playerScript = await playerScriptText({ minify })),
      'encode-worker': () => workerText('encode-worker.js'),
      'draw-worker': () => workerText('draw-worker.js'),
    })],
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
    .replace('/*STYLES*/', () => css.outputFiles[0].text + transitionCss('anim'))
    .replace('/*SCRIPT*/', () => script);
  html = withPolicy(html, [`'sha256-${playerScriptDigest(playerScript)}'`]);

  rmSync(outDir, { recursive: true, force: true });
  mkdirSync(join(outDir, 'vendor'), { recursive: true });
  writeFileSync(join(outDir, 'builder.html'), html);
  for (const [from, to] of vendorFiles) copyFileSync(require.resolve(from), join(outDir, 'vendor', to));
  copyFileSync(join(root, 'LICENSE'), join(outDir, 'LICENSE.txt'));
  writeFileSync(join(outDir, 'THIRD_PARTY_NOTICES.txt'), noticesText());
  return { html };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { html } = await buildPage();
  console.log(`dist/builder.html ${Buffer.byteLength(html)} bytes, ${vendorFiles.length} vendor files`);
}
