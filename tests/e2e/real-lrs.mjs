// A real LRS for the xAPI tests: the npm package xapi-statements run offline (in-memory
// models, local file storage), bound to 127.0.0.1 on a free port, started and stopped by
// the test. That LRS keeps statements only: a small State API (activities/state: GET, PUT,
// POST, DELETE by stateId, activityId, agent and registration) stands in front of it here,
// and passes every other request on.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, tempDir } from './browser.mjs';

// The LRS listens on every interface unless told otherwise: this start file keeps it on
// the loopback address, then starts it.
const START_CJS = `const http = require('http');
const listen = http.Server.prototype.listen;
http.Server.prototype.listen = function (port, ...rest) {
  if (typeof rest[0] === 'string') rest.shift();
  return listen.call(this, port, '127.0.0.1', ...rest);
};
require(process.argv[2]);
`;

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

export const LRS_AUTH = 'Basic ' + Buffer.from('velmora:test').toString('base64');

const CORS = {
  'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*',
  'Access-Control-Allow-Methods': 'GET, PUT, POST, DELETE, OPTIONS',
};

// Passes a request on to `upstream` and the answer back; `rule` 'lose' cuts the connection
// once the upstream has answered. Returns the upstream's status.
async function forward(req, res, body, upstream, rule = null) {
  const answer = await fetch(new URL(req.url, upstream), {
    method: req.method, headers: { ...req.headers, host: upstream.host }, body: ['GET', 'HEAD'].includes(req.method) ? undefined : body,
  });
  if (rule === 'lose') {
    req.socket.destroy();
    return answer.status;
  }
  const headers = Object.fromEntries([...answer.headers].filter(([k]) => !['content-encoding', 'content-length', 'transfer-encoding', 'connection'].includes(k)));
  res.writeHead(answer.status, headers).end(Buffer.from(await answer.arrayBuffer()));
  return answer.status;
}

export const isState = (req) => /\/activities\/state$/.test(new URL(req.url, 'http://x').pathname);

// The agent as its identifier, whatever else the request's JSON carries.
function agentKey(text) {
  const a = JSON.parse(text);
  return JSON.stringify(a.mbox ? { mbox: a.mbox } : a.account ? { homePage: a.account.homePage, name: a.account.name }
    : a.openid ? { openid: a.openid } : { sha: a.mbox_sha1sum });
}

// The State API: documents by state id, activity, agent and registration; POST merges JSON
// objects as the xAPI does.
export function stateApi(documents) {
  return (req, res, body) => {
    if (req.method === 'OPTIONS') return res.writeHead(204, CORS).end();
    const q = new URL(req.url, 'http://x').searchParams;
    let key;
    try {
      if (!q.get('stateId') || !q.get('activityId')) throw new Error('stateId and activityId');
      key = [q.get('stateId'), q.get('activityId'), agentKey(q.get('agent')), q.get('registration') || ''].join('|');
    } catch (e) {
      return res.writeHead(400, CORS).end(String(e.message));
    }
    const kept = documents.get(key);
    if (req.method === 'GET') {
      if (!kept) return res.writeHead(404, CORS).end();
      return res.writeHead(200, { ...CORS, 'Content-Type': kept.type }).end(kept.body);
    }
    if (req.method === 'DELETE') {
      documents.delete(key);
      return res.writeHead(204, CORS).end();
    }
    const type = req.headers['content-type'] || 'application/octet-stream';
    let text = body.toString('utf8');
    if (req.method === 'POST' && kept) {
      try {
        text = JSON.stringify({ ...JSON.parse(kept.body), ...JSON.parse(text) });
      } catch {
        return res.writeHead(400, CORS).end('POST merges JSON objects only');
      }
    }
    documents.set(key, { body: text, type });
    return res.writeHead(204, CORS).end();
  };
}

export async function startRealLrs() {
  const dir = tempDir('real-lrs-');
  mkdirSync(join(dir, 'access'), { recursive: true });
  const start = join(dir, 'start.cjs');
  writeFileSync(start, START_CJS);
  const port = await freePort();
  const child = spawn(process.execPath, [start, join(ROOT, 'node_modules', 'xapi-statements', 'dist', 'index.js')], {
    env: {
      ...process.env, EXPRESS_PORT: String(port), AUTH_REPO: 'test', EVENTS_REPO: 'test', MODELS_REPO: 'memory',
      STORAGE_REPO: 'local', FS_LOCAL_STORAGE_DIR: dir, EXPRESS_MORGAN_DIRECTORY: join(dir, 'access'),
      WINSTON_CONSOLE_LEVEL: 'error',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const base = `http://127.0.0.1:${port}`;
  const headers = { Authorization: LRS_AUTH, 'X-Experience-API-Version': '1.0.3' };
  const documents = new Map();
  const state = stateApi(documents);
  const { createServer: createHttpServer } = await import('node:http');
  const front = createHttpServer((req, res) => {
    const chunks = [];
    req.on('data', (d) => chunks.push(d));
    req.on('end', async () => {
      const body = Buffer.concat(chunks);
      if (isState(req)) {
        if (req.headers.authorization !== LRS_AUTH && req.method !== 'OPTIONS') return res.writeHead(401, CORS).end();
        return state(req, res, body);
      }
      try {
        await forward(req, res, body, new URL(base));
      } catch {
        res.writeHead(502).end();
      }
    });
  });
  await new Promise((r) => front.listen(0, '127.0.0.1', r));
  for (let i = 0; ; i++) {
    if (child.exitCode !== null) throw new Error(`the LRS stopped: ${output}`);
    try {
      const res = await fetch(`${base}/xAPI/about`, { headers });
      if (res.ok) break;
    } catch {
      // not listening yet
    }
    if (i > 300) throw new Error(`the LRS did not start: ${output}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  return {
    endpoint: `http://127.0.0.1:${front.address().port}/xAPI`,
    port,
    // a document of the State API as it is kept, or undefined
    stateDocument({ stateId, activityId, agent, registration = '' }) {
      const kept = documents.get([stateId, activityId, agentKey(JSON.stringify(agent)), registration].join('|'));
      return kept && JSON.parse(kept.body);
    },
    // every statement stored, optionally filtered by the LRS's own query parameters
    async statements(query = {}) {
      const all = [];
      let url = `${base}/xAPI/statements?${new URLSearchParams({ limit: '500', ...query })}`;
      while (url) {
        const res = await fetch(url, { headers });
        if (!res.ok) throw new Error(`query ${res.status}: ${await res.text()}`);
        const body = await res.json();
        all.push(...body.statements);
        url = body.more ? base + body.more : null;
      }
      return all;
    },
    output: () => output,
    async stop() {
      await new Promise((r) => {
        front.close(r);
        front.closeAllConnections();
      });
      if (child.exitCode !== null) return;
      const gone = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await gone;
    },
  };
}

// Reads until `done` holds (statements reach the LRS after the page's requests end).
export async function until(read, done, what) {
  let last;
  for (let i = 0; i < 100; i++) {
    last = await read();
    if (done(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`${what}: ${JSON.stringify(last).slice(0, 600)}`);
}

// A proxy in front of the LRS that fails chosen statement POSTs. `fault(n, body)` is asked
// for the n-th POST to the statements resource (from 1) and returns null to pass it on,
// { status } to answer in its place, 'drop' to cut the connection, or { delay } (ms) to
// pass it on late, or 'lose' to pass it on and cut the connection before the answer (the
// LRS has the statements, the player does not know). Every POST is logged with its statement ids and what became of it.
// `stateFault(n, method)`, when given, is asked the same for the n-th request to the State
// API (from 1), logged in `stateCalls` as { method, stateId, status }.
export async function startFaultyProxy(target, fault, stateFault = () => null) {
  const { createServer: createHttpServer } = await import('node:http');
  const upstream = new URL(target);
  const posts = [];
  const stateCalls = [];
  const cors = CORS;
  const server = createHttpServer((req, res) => {
    const chunks = [];
    req.on('data', (d) => chunks.push(d));
    req.on('end', async () => {
      const body = Buffer.concat(chunks);
      let rule = null;
      let post = null;
      if (req.method === 'POST' && /\/statements$/.test(new URL(req.url, 'http://x').pathname)) {
        const parsed = JSON.parse(body.toString('utf8'));
        const ids = (Array.isArray(parsed) ? parsed : [parsed]).map((s) => s.id);
        rule = fault(posts.length + 1, parsed);
        post = { ids, rule, status: null };
        posts.push(post);
      } else if (isState(req) && req.method !== 'OPTIONS') {
        rule = stateFault(stateCalls.length + 1, req.method);
        post = { method: req.method, stateId: new URL(req.url, 'http://x').searchParams.get('stateId'), rule, status: null };
        stateCalls.push(post);
      }
      if (rule === 'drop') {
        req.socket.destroy();
        return;
      }
      if (rule && rule.status) {
        post.status = rule.status;
        res.writeHead(rule.status, cors).end('fault');
        return;
      }
      if (rule && rule.delay) await new Promise((r) => setTimeout(r, rule.delay));
      const status = await forward(req, res, body, upstream, rule);
      if (post) post.status = status;
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    endpoint: `http://127.0.0.1:${server.address().port}${upstream.pathname}`,
    posts,
    stateCalls,
    close: () => new Promise((r) => {
      server.close(r);
      server.closeAllConnections();
    }),
  };
}
