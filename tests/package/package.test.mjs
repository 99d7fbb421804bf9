// The Debian package as a user gets it: built from the build folder with CPack (or the
// one named by VELMORA_DEB), checked by Debian's own tools (dpkg-deb, lintian,
// desktop-file-validate, appstreamcli), unpacked with dpkg -x, and its program started
// from there under Xvfb with a file to open: the Builder loads, imports the file and
// saves the project, so the package holds everything the program needs.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { gunzipSync } from 'node:zlib';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, BUILD, TMP, APP_ID, makeHome, homeEnv, runProgram } from '../window/host.mjs';
import { startDisplay, startProgram, findWindow, xdotool } from '../window/xdisplay.mjs';
import { decodePng } from '../window/png.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const VERSION = /project\(velmora VERSION ([0-9.]+)/.exec(readFileSync(join(ROOT, 'CMakeLists.txt'), 'utf8'))[1];

let deb;
let unpacked;

before(async () => {
  deb = process.env.VELMORA_DEB;
  if (!deb) {
    await run('cpack', ['-G', 'DEB'], { cwd: BUILD });
    deb = join(BUILD, 'package', `velmora_${VERSION}_amd64.deb`);
  }
  assert.ok(existsSync(deb), `${deb} is missing`);
  unpacked = mkdtempSync(join(TMP, 'deb-'));
  await run('dpkg', ['-x', deb, unpacked]);
});

test('the control fields name the version, and the libraries the binary links as dependencies', async () => {
  const { stdout: info } = await run('dpkg-deb', ['--info', deb]);
  const field = (name) => new RegExp(`^ ${name}: (.*)$`, 'm').exec(info)?.[1];
  assert.equal(field('Package'), 'velmora');
  assert.equal(field('Version'), VERSION);
  assert.equal(field('Architecture'), 'amd64');
  const depends = field('Depends').split(', ').map((d) => d.split(' ')[0]);
  for (const library of ['libgtk-4-1', 'libwebkitgtk-6.0-4', 'libbrotli1', 'libc6']) {
    assert.ok(depends.includes(library), `Depends: ${field('Depends')}`);
  }
  // Nothing runs at installation or removal: the author's projects stay as they are.
  for (const script of ['preinst', 'postinst', 'prerm', 'postrm']) assert.doesNotMatch(info, new RegExp(` ${script}\\b`));
});

test('the package holds the program, its desktop entry, icons, metadata, manual page and licences', async () => {
  const { stdout } = await run('dpkg-deb', ['--contents', deb]);
  const files = new Map(stdout.split('\n').filter(Boolean).map((line) => {
    const [mode, , , , , path] = line.split(/\s+/);
    return [path.replace(/^\./, ''), mode];
  }));
  const expected = [
    ['/usr/bin/velmora', '-rwxr-xr-x'],
    [`/usr/share/applications/${APP_ID}.desktop`, '-rw-r--r--'],
    [`/usr/share/metainfo/${APP_ID}.metainfo.xml`, '-rw-r--r--'],
    ...['32x32', '128x128', '256x256'].map((size) => [`/usr/share/icons/hicolor/${size}/apps/${APP_ID}.png`, '-rw-r--r--']),
    ['/usr/share/man/man1/velmora.1.gz', '-rw-r--r--'],
    ['/usr/share/doc/velmora/copyright', '-rw-r--r--'],
    ['/usr/share/doc/velmora/THIRD_PARTY_NOTICES.gz', '-rw-r--r--'],
  ];
  for (const [path, mode] of expected) assert.equal(files.get(path), mode, path);
  for (const size of [32, 128, 256]) {
    const png = decodePng(readFileSync(join(unpacked, `usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`)));
    assert.deepEqual([png.width, png.height], [size, size], `the ${size}x${size} icon`);
  }
  const copyright = readFileSync(join(unpacked, 'usr/share/doc/velmora/copyright'), 'utf8');
  assert.ok(copyright.startsWith(readFileSync(join(ROOT, 'LICENSE'), 'utf8')), 'Velmora\'s licence comes first');
  assert.ok(copyright.includes(readFileSync(join(ROOT, 'THIRD_PARTY_NOTICES'), 'utf8')), 'then what it ships from others');
});

test('the manual page is of this version and tells every option --help names', async () => {
  const page = gunzipSync(readFileSync(join(unpacked, 'usr/share/man/man1/velmora.1.gz'))).toString();
  assert.match(page, new RegExp(`^\\.TH VELMORA 1 \\S+ "Velmora ${VERSION.replaceAll('.', '\\.')}"`, 'm'));
  const { stdout: help } = await runProgram(join(unpacked, 'usr/bin/velmora'), ['--help'], {}, 10_000);
  const options = help.match(/^ {2}-[^\s,]+(, -[^\s,]+)?/gm).flatMap((o) => o.trim().split(', '));
  assert.ok(options.length >= 4, help);
  for (const option of options) assert.ok(page.includes(option.replaceAll('-', '\\-')), `${option} in the manual page`);
});

test('lintian finds no error or warning, and the desktop entry and the AppStream metadata validate', async () => {
  const { stdout } = await run('lintian', ['--fail-on', 'none', deb]);
  assert.deepEqual(stdout.split('\n').filter((l) => /^[EW]: /.test(l)), []);

  const desktop = join(unpacked, `usr/share/applications/${APP_ID}.desktop`);
  await run('desktop-file-validate', [desktop]);
  const entry = readFileSync(desktop, 'utf8');
  assert.match(entry, /^Exec=velmora %F$/m);
  assert.match(entry, /^MimeType=application\/pdf;image\/png;image\/jpeg;$/m);
  assert.match(entry, new RegExp(`^Icon=${APP_ID.replaceAll('.', '\\.')}$`, 'm'));

  const metainfo = join(unpacked, `usr/share/metainfo/${APP_ID}.metainfo.xml`);
  await run('appstreamcli', ['validate', '--no-net', '--pedantic', metainfo]);
  const xml = readFileSync(metainfo, 'utf8');
  assert.match(xml, new RegExp(`<release version="${VERSION}"`), 'the newest release is this version');
  // The screenshot is the one committed under data/screenshots/, at its own size.
  const shot = /<image type="source" width="(\d+)" height="(\d+)">[^<]*\/screenshots\/([^<]+)<\/image>/.exec(xml);
  assert.ok(shot, 'a screenshot of the window');
  const png = decodePng(readFileSync(join(ROOT, 'data', 'screenshots', shot[3])));
  assert.deepEqual([png.width, png.height], [Number(shot[1]), Number(shot[2])]);
});

test('the unpacked program answers --help and --version and refuses an unknown option', async () => {
  const program = join(unpacked, 'usr/bin/velmora');
  const cases = [
    [['--version'], 0, new RegExp(`^Velmora ${VERSION.replaceAll('.', '\\.')}\\n$`), /^$/],
    [['--help'], 0, /^Usage: velmora \[FILE\.\.\.\]\n[^]*--version/, /^$/],
    [['--frobnicate', 'a.pdf'], 2, /^$/, /^velmora: unknown option "--frobnicate"\nRun "velmora --help"/],
  ];
  for (const [args, code, stdout, stderr] of cases) {
    const ran = await runProgram(program, args, { env: { PATH: process.env.PATH } }, 10_000);
    assert.equal(ran.code, code, args.join(' '));
    assert.match(ran.stdout, stdout, args.join(' '));
    assert.match(ran.stderr, stderr, args.join(' '));
  }
});

test('the unpacked program loads the Builder in a window of its entry\'s class, imports the file it is given and saves it', async (t) => {
  const home = makeHome('deb-');
  const file = join(home.home, 'slide.png');
  copyFileSync(join(ROOT, 'tests', 'fixtures', 'slide-b.png'), file);
  const display = await startDisplay();
  t.after(() => display.stop());
  const app = startProgram(display, join(unpacked, 'usr/bin/velmora'), [file], homeEnv(home));
  t.after(() => app.stop());
  const win = await findWindow(display, '^Velmora$', 60_000);
  // On X11 a desktop tells the window's entry by its class.
  const { stdout: wmClass } = await run('xprop', ['-id', win.id, 'WM_CLASS'], { env: { ...process.env, DISPLAY: display.name } });
  const entry = readFileSync(join(unpacked, `usr/share/applications/${APP_ID}.desktop`), 'utf8');
  assert.equal(/"([^"]*)"\s*$/.exec(wmClass)?.[1], /^StartupWMClass=(.*)$/m.exec(entry)?.[1], wmClass);

  // Ctrl+S stores the open course once it holds the slide (an empty one stores nothing).
  const projects = join(home.appDataDir, 'Velmora', 'projects');
  const saved = () => (existsSync(projects) ? readdirSync(projects) : [])
    .map((name) => readFileSync(join(projects, name), 'utf8')).find((text) => text.includes('"slide.png"'));
  for (let i = 0; i < 60 && !saved(); i++) {
    await xdotool(display, ['windowfocus', '--sync', win.id]).catch(() => {});
    await xdotool(display, ['key', 'ctrl+s']);
    await sleep(1000);
  }
  const project = JSON.parse(saved() ?? 'null');
  assert.ok(project, `no project saved; the program said: ${app.stderr}`);
  assert.deepEqual(project.slides.map((s) => s.name), ['slide.png']);

  // Saved: Ctrl+Q quits without a question.
  await xdotool(display, ['key', 'ctrl+q']);
  for (let i = 0; i < 100 && app.child.exitCode === null; i++) await sleep(100);
  assert.equal(app.child.exitCode, 0, app.stderr);
});
