// The Course player's script: its modules (page/src/player/runtime, entry player.js)
// bundled by esbuild into the text the generator writes into every exported page.
import { buildSync } from 'esbuild';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const entry = join(dirname(fileURLToPath(import.meta.url)), 'src', 'player', 'runtime', 'player.js');

const bundle = (options) => buildSync({
  entryPoints: [entry],
  bundle: true,
  format: 'iife',
  target: ['es2020'],
  write: false,
  legalComments: 'none',
  ...options,
});

export function playerScriptText({ minify = true } = {}) {
  const text = bundle({ minify }).outputFiles[0].text;
  // the script sits inline in the page: nothing in it may end the element or open a comment
  if (/<\/script|<!--/i.test(text)) throw new Error('the player script holds markup that would end it');
  return text;
}

// The modules the script is made of, as paths from the repository's root.
export function playerScriptModules() {
  return Object.keys(bundle({ metafile: true }).metafile.inputs);
}
