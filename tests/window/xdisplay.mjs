// An X display of a test's own, for window tests that run other programs
// beside the test executable (runHost's `display` option), and the pointer
// on it driven through xdotool (XTEST, so programs see real input).
//
//   const x = await startDisplay();          // x.name is ':N'
//   const src = startProgram(x, '/path/prog', ['arg']);
//   const box = await findWindow(x, '^Title$');   // {x, y, width, height}
//   await drag(x, { x: 20, y: 20 }, { x: 600, y: 400 });
//   await src.stop(); await x.stop();
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Xvfb picks a free display number itself and writes it to fd 3.
export function startDisplay({ screen = '1280x900x24' } = {}) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let log = '';
  server.stderr.on('data', (d) => { log += d; });
  const exited = new Promise((resolve) => server.on('exit', resolve));
  return new Promise((resolve, reject) => {
    let number = '';
    server.on('error', reject);
    server.stdio[3].on('data', (d) => {
      number += d;
      if (!number.includes('\n')) return;
      const name = `:${number.trim()}`;
      resolve({
        name,
        stop: async () => { server.kill('SIGTERM'); await exited; },
      });
    });
    exited.then((code) => reject(new Error(`Xvfb ended (${code}) before it named its display: ${log}`)));
  });
}

// A program on the display; its output is kept in .stdout / .stderr.
export function startProgram(display, file, args = [], env = {}) {
  const child = spawn(file, args, {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, DISPLAY: display.name, ...env },
  });
  const program = { child, stdout: '', stderr: '' };
  child.stdout.on('data', (d) => { program.stdout += d; });
  child.stderr.on('data', (d) => { program.stderr += d; });
  const exited = new Promise((resolve) => child.on('close', resolve));
  program.stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await exited;
  };
  return program;
}

export async function xdotool(display, args) {
  const { stdout } = await run('xdotool', args, { env: { ...process.env, DISPLAY: display.name } });
  return stdout;
}

// The first visible window whose title matches the pattern, once mapped.
export async function findWindow(display, pattern, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const ids = await xdotool(display, ['search', '--onlyvisible', '--name', pattern]).catch(() => '');
    const id = ids.split('\n').find(Boolean);
    if (id) {
      const shell = await xdotool(display, ['getwindowgeometry', '--shell', id]);
      const value = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(shell)[1]);
      return { id, x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
    }
    if (Date.now() > deadline) throw new Error(`no window titled ${pattern} on ${display.name}`);
    await sleep(200);
  }
}

// Press on `from`, move in steps past the drag threshold and across to `to`,
// wait there for `whileOver()` (e.g. until the target has seen the drag; it
// rests half a second when not given), then nudge and release.
export async function drag(display, from, to, whileOver = () => sleep(500)) {
  const at = (p, dx = 0, dy = 0) => [String(Math.round(p.x + dx)), String(Math.round(p.y + dy))];
  const mid = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
  await xdotool(display, [
    'mousemove', ...at(from), 'sleep', '0.2',
    'mousedown', '1', 'sleep', '0.2',
    'mousemove', ...at(from, 10, 10), 'sleep', '0.2',
    'mousemove', ...at(from, 40, 40), 'sleep', '0.2',
    'mousemove', ...at(mid), 'sleep', '0.3',
    'mousemove', ...at(to, -40, -10), 'sleep', '0.3',
    'mousemove', ...at(to),
  ]);
  try {
    await whileOver();
  } finally {
    // The nudge makes the target answer for the final position before the release.
    await xdotool(display, ['mousemove', ...at(to, 3, 1), 'sleep', '0.5', 'mouseup', '1']);
  }
}

// Follows a host run's standard error: the page's console lines that start
// with `mark` (JSON after it) and the host's "blocked a navigation" lines
// become messages.
//   const watch = consoleMessages(MARK);
//   const run = runHost({ ..., args: ['--console'], onOutput: watch.onOutput });
//   watch.follow(run);
//   const m = await watch.message((m) => 'zone' in m, 10_000);  // null on timeout or end
export function consoleMessages(mark) {
  const messages = [];
  const wakers = new Set();
  let stderr = '';
  let ended = false;
  const wake = () => { for (const w of wakers) w(); };
  return {
    messages,
    onOutput(text, stream) {
      if (stream !== 'stderr') return;
      stderr += text;
      const lines = stderr.split('\n');
      for (const line of lines.slice(0, -1)) {
        const at = line.indexOf(`CONSOLE LOG ${mark}`);
        if (at >= 0) messages.push(JSON.parse(line.slice(at + 'CONSOLE LOG '.length + mark.length)));
        if (line.includes('blocked a navigation of the Builder page')) messages.push({ blocked: line });
      }
      stderr = lines[lines.length - 1];
      wake();
    },
    follow(run) {
      const end = () => { ended = true; wake(); };
      run.then(end, end);
    },
    message(test, ms) {
      return new Promise((resolve) => {
        const timer = setTimeout(() => done(null), ms);
        const done = (m) => { clearTimeout(timer); wakers.delete(check); resolve(m); };
        const check = () => {
          const m = messages.find(test);
          if (m || ended) done(m ?? null);
        };
        wakers.add(check);
        check();
      });
    },
  };
}
