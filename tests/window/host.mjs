// Shared helper of the window tests: runs the test executable
// (build/velmora-testhost) under Xvfb with a home folder of its own inside
// build/tmp and returns what it printed.
//
//   const run = await runHost({ script: 'return document.title' });
//   run.code          exit status (null when killed by the timeout)
//   run.json          the driver's JSON line: {ok, result | error, report}
//   run.stdout, run.stderr, run.home (the folders used, see makeHome)
//
// Options of runHost:
//   script     JavaScript text, run as the body of an async function in the
//              loaded page (awaited); its value is json.result
//   scripts    several such texts, run one after another; one that replaces
//              its document (reload, navigation) ends there and the next runs
//              in the new document; the last one's value is json.result
//   args       further test-driver options: ['--close-window'] (end through
//              the window's close instead of Quit), ['--url', 'file:///…'],
//              ['--stay'] (no quit after the report: the test ends the run
//              through the window, e.g. Ctrl+Q and the page's question),
//              ['--action', 'win.select-all'] (menu action before the script,
//              repeatable), ['--snapshot', path], ['--timeout-ms', n] (exit 3),
//              ['--fail-startup', 'thread' | 'context'], ['--console']
//              (the page's console messages on stderr as they come)
//   home       a makeHome() result (or a folder path) to reuse, e.g. for a
//              restart; a fresh one otherwise
//   env        extra environment variables
//   display    an X display (':N') already running to use instead of a
//              fresh xvfb-run, for tests that put other programs beside it
//   onOutput   called with (text, 'stdout' | 'stderr') as output arrives
//   onStart    called with the spawned child process (xvfb-run, or the test
//              executable itself with `display`)
//   wrap       a command line that runs the rest as its arguments, e.g.
//              unshare(1) with a shell that mounts a small file system first
//   timeoutMs  wall-clock limit of the whole run (default 90 s)
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync, existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DIST = join(ROOT, 'dist');
export const BUILD = join(ROOT, 'build');
// VELMORA_TESTHOST names another build of it (benchmarks compare two builds).
export const TESTHOST = process.env.VELMORA_TESTHOST || join(BUILD, 'velmora-testhost');
export const TMP = join(BUILD, 'tmp', 'window');
export const APP_ID = 'app.velmora.desktop';
export const ORIGIN = 'velmora://localhost';

// A home folder with its own XDG folders and the user's standard folders
// (Documents, Downloads, Desktop, named in config/user-dirs.dirs).
export function makeHome(prefix = 'home-') {
  mkdirSync(TMP, { recursive: true });
  return homeAt(mkdtempSync(join(TMP, prefix)));
}

function homeAt(home) {
  const dirs = {
    home,
    dataDir: join(home, '.local', 'share'),
    cacheDir: join(home, '.cache'),
    configDir: join(home, '.config'),
    runtimeDir: join(home, 'runtime'),
    tmpDir: join(home, 'tmp'),
    documentsDir: join(home, 'Documents'),
    downloadsDir: join(home, 'Downloads'),
    desktopDir: join(home, 'Desktop'),
  };
  dirs.appDataDir = join(dirs.dataDir, APP_ID);
  for (const [name, dir] of Object.entries(dirs)) {
    if (name !== 'appDataDir') mkdirSync(dir, { recursive: true, mode: 0o700 });
  }
  const userDirs = join(dirs.configDir, 'user-dirs.dirs');
  if (!existsSync(userDirs)) {
    writeFileSync(userDirs, [
      'XDG_DESKTOP_DIR="$HOME/Desktop"',
      'XDG_DOWNLOAD_DIR="$HOME/Downloads"',
      'XDG_DOCUMENTS_DIR="$HOME/Documents"',
      '',
    ].join('\n'));
  }
  return dirs;
}

// The environment of a program run in the home folder `dirs` (a makeHome() result).
export function homeEnv(dirs) {
  return {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.dataDir,
    XDG_CACHE_HOME: dirs.cacheDir,
    XDG_CONFIG_HOME: dirs.configDir,
    XDG_RUNTIME_DIR: dirs.runtimeDir,
    TMPDIR: dirs.tmpDir,
  };
}

let scriptCounter = 0;

export function runHost({ script, scripts, args = [], home, env = {}, timeoutMs = 90_000, display, onOutput, onStart, wrap = [] } = {}) {
  if (!existsSync(TESTHOST)) throw new Error(`${TESTHOST} is missing: run make host`);
  const dirs = typeof home === 'string' ? homeAt(home) : home ?? makeHome();
  const argv = [...args];
  for (const text of [...(scripts ?? []), ...(script !== undefined ? [script] : [])].reverse()) {
    const file = join(dirs.tmpDir, `script-${process.pid}-${++scriptCounter}.js`);
    writeFileSync(file, text);
    argv.unshift('--script', file);
  }
  const line = display ? [TESTHOST, ...argv] : ['xvfb-run', '-a', '-s', '-screen 0 1280x900x24', TESTHOST, ...argv];
  const [program, ...programArgs] = [...wrap, ...line];
  const child = spawn(program, programArgs, {
    cwd: ROOT,
    detached: true,  // own process group, so a timeout can end Xvfb too
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...homeEnv(dirs), ...(display ? { DISPLAY: display } : {}), ...env },
  });
  onStart?.(child);
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => { stdout += d; onOutput?.(String(d), 'stdout'); });
  child.stderr.on('data', (d) => { stderr += d; onOutput?.(String(d), 'stderr'); });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
    }, timeoutMs);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, json: parseResult(stdout), stdout, stderr, home: dirs });
    });
  });
}

// Runs a program to its end, or kills it after `ms` (code null then).
export function runProgram(file, args, options, ms) {
  return new Promise((resolve, reject) => {
    const child = spawn(file, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), ms);
    child.on('error', reject);
    child.on('close', (code) => { clearTimeout(timer); resolve({ code, stdout, stderr }); });
  });
}

// The driver prints one JSON line; anything else on stdout is ignored.
function parseResult(stdout) {
  const lines = stdout.split('\n').filter((l) => l.startsWith('{'));
  for (let i = lines.length - 1; i >= 0; i--) {
    try { return JSON.parse(lines[i]); } catch { /* not the driver's line */ }
  }
  return null;
}

// The test executable among the descendants of `pid` (xvfb-run starts it),
// or null; read from /proc.
export function testhostPid(pid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const ppid = Number(stat.slice(close + 2).split(' ')[1]);
      parents.set(Number(entry), { ppid, name });
    } catch { /* gone meanwhile */ }
  }
  const isBelow = (p) => {
    for (let q = p; q && parents.has(q); q = parents.get(q).ppid) if (q === pid) return true;
    return false;
  };
  for (const [p, { name }] of parents) if (name.startsWith('velmora-testhos') && isBelow(p)) return p;
  return null;
}

// Resident memory of a process in MiB.
export function residentMiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]) / 1024;
}
