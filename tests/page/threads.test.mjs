// The page's step on two threads where its server isolates it, on one where a plain static server
// does not, and the crowd moved to the same bits either way as in every other build; in headless
// Chromium, the page served by the project's server and by a bare one of the test's own, and in
// Firefox, shown in a private X server, served by the project's.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer, request as httpRequest } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { ServePage } from '../../page/serve.mjs';
import { kRunButton } from '../../tools/page/harness/layout.mjs';
import {
  Click, CloseBrowser, OpenFirefox, OpenPage, Remedy, StartChromium, Status,
} from '../../tools/page/harness/page.mjs';

const kPageDir = process.env.CORVANE_PAGE_DIR;
const kSourceDir = new URL('../..', import.meta.url).pathname;
const kPatienceMs = 20000;
const kIsolation = {
  'cross-origin-opener-policy': 'same-origin',
  'cross-origin-embedder-policy': 'require-corp',
};
const kOneThreadLine = /^Corvane steps on one thread: this page is not cross-origin isolated/;

// The checked crowd's stored digest, which the simulation's tests hold every build to, the
// desktop's among them: [agents, frames, digest].
function StoredCrowdCheck() {
  const text = readFileSync(join(kSourceDir, 'tests/sim/crowd_check_digest.txt'), 'utf8');
  const [agentes, frames, digest] = text.split('\n').find((line) => /^\d/.test(line)).split(' ');
  return { agentes: Number(agentes), frames: Number(frames), digest };
}

// A static server as any host might run: the folder's files, their types, and no other header.
async function ServePlainly(folder) {
  const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = createServer(async (request, response) => {
    const name = request.url === '/' ? 'index.html' : request.url.slice(1);
    try {
      const body = await readFile(join(folder, name));
      response.writeHead(200, { 'Content-Type': kTypes[extname(name)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}

// The project's server, as ./run web starts it.
const ServeIsolated = (folder) => ServePage(folder);

let browser;
let scratch;

before(async () => {
  assert.ok(kPageDir, 'CORVANE_PAGE_DIR names no built page');
  browser = await StartChromium();
  scratch = mkdtempSync(join(tmpdir(), 'corvane-threads-'));
});

after(async () => {
  if (browser) await browser.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// Runs in the page as it hands its Module to the program, before the program's script runs:
// notes when each worker is made and when the first frame begins (the first clear of the canvas).
// The program's script hands the Module on once more: what is noted then is noted already.
function NoteWorkersAndFirstFrame() {
  if (window.workersMadeMs !== undefined) return;
  window.workersMadeMs = [];
  const MakeWorker = window.Worker;
  window.Worker = function Worker(...args) {
    window.workersMadeMs.push(performance.now());
    return new MakeWorker(...args);
  };
  window.firstClearMs = null;
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function (mask) {
    if (window.firstClearMs === null) window.firstClearMs = performance.now();
    return clear.call(this, mask);
  };
}

async function Opened(browserToOpen, served) {
  const opened = await OpenPage({ browser: browserToOpen, served }, NoteWorkersAndFirstFrame);
  assert.equal(await Status(opened), 'Corvane is running.', await Remedy(opened));
  return opened;
}

const SharedSteps = (opened) => opened.page.evaluate(() => window.Module._CorvaneSharedSteps());
const CrowdDigest = (opened) => opened.page.evaluate(() => BigInt.asUintN(64, window.Module._CorvaneCrowdDigest()).toString(16));

// Opens the page as `Serve` serves it in `browser` and holds it to the checked crowd's stored
// digest, on two threads where it is isolated and on one where it is not; returns its digest.
async function CheckThreads(browser, Serve, isolated, what) {
  const stored = StoredCrowdCheck();
  assert.equal(stored.agentes, 1000);
  const served = await Serve(kPageDir);
  try {
    const opened = await Opened(browser, served);
    assert.equal(await opened.page.evaluate(() => window.crossOriginIsolated), isolated, what);
    // Said once, and only where there is one thread, where a curious person looks: not as a
    // warning or an error.
    assert.equal(opened.console.filter((line) => kOneThreadLine.test(line)).length, isolated ? 0 : 1, what);
    assert.deepEqual(opened.warnings.filter((line) => kOneThreadLine.test(line)), [], what);

    const digest = await opened.page.evaluate(({ agentes, frames }) =>
      // A 64-bit result reaches the script as a signed BigInt.
      BigInt.asUintN(64, window.Module._CorvaneCheckCrowd(agentes, frames)).toString(16).padStart(16, '0'), stored);
    assert.equal(digest, stored.digest, `${what}: the crowd moved to other bits than every other build's`);
    assert.equal(await SharedSteps(opened), isolated ? stored.frames : 0, what);

    // The page's own frames step the same crowd, in run mode, as a person would start them.
    const before = await CrowdDigest(opened);
    await Click(opened, kRunButton.x, kRunButton.y);
    for (const deadline = Date.now() + kPatienceMs; await CrowdDigest(opened) === before && Date.now() < deadline;) {
      await sleep(50);
    }
    assert.notEqual(await CrowdDigest(opened), before, `${what}: the crowd did not move`);
    await sleep(500);
    const shared = await SharedSteps(opened);
    if (isolated) assert.ok(shared > stored.frames, `${what}: the page's frames stepped on one thread`);
    else assert.equal(shared, 0, what);
    // The second thread's worker was made before the first frame, and none on the frames' path
    // since, though they share the step; with one thread, none at all.
    const { workersMadeMs, firstClearMs } = await opened.page.evaluate(
      () => ({ workersMadeMs: window.workersMadeMs, firstClearMs: window.firstClearMs }));
    assert.equal(workersMadeMs.length, isolated ? 1 : 0, what);
    if (isolated) assert.ok(workersMadeMs[0] < firstClearMs, `${what}: the worker came after the first frame`);
    assert.deepEqual(opened.errors, [], what);
    await opened.page.close();
    return digest;
  } finally {
    served.server.close();
  }
}

test('isolated, the page steps 1000 agents on two threads; served plainly, on one; the crowd moves as in every build', async () => {
  const isolated = await CheckThreads(browser, ServeIsolated, true, 'isolated');
  const plainly = await CheckThreads(browser, ServePlainly, false, 'served plainly');
  assert.equal(isolated, plainly);
});

test('in Firefox too, isolated, the page steps on two threads and the crowd keeps its bits', async () => {
  const firefox = await OpenFirefox(kPageDir);
  try {
    await CheckThreads(firefox.browser, ServeIsolated, true, 'Firefox, isolated');
  } finally {
    await CloseBrowser(firefox);
  }
});

// A few bytes flipped in the middle of the file.
function Damage(path) {
  const bytes = readFileSync(path);
  bytes[Math.floor(bytes.length / 2)] ^= 0x5a;
  writeFileSync(path, bytes);
}

test('each file the page loads is checked, the worker\'s script and the one-thread program\'s among them', async () => {
  // [how it is served, the file damaged, what the page says of it]
  const cases = [
    [ServeIsolated, 'index.worker.js', /^index\.worker\.js differs from the build of this page: its bytes/],
    [ServePlainly, 'one-thread.js', /^one-thread\.js differs from the build of this page: its bytes/],
    [ServePlainly, 'one-thread.wasm', /^one-thread\.wasm differs from the build of this page: its bytes/],
    [ServePlainly, 'index.data', /^index\.data differs from the build of this page: its bytes/],
  ];
  for (const [Serve, name, said] of cases) {
    const what = `${Serve.name}, ${name}`;
    const folder = join(scratch, `${Serve.name}-${name}`);
    cpSync(kPageDir, folder, { recursive: true });
    Damage(join(folder, name));
    const served = await Serve(folder);
    try {
      const opened = await OpenPage({ browser, served });
      assert.match(await Status(opened), /^Corvane could not load its (program|images)\.$/, what);
      assert.match(await Remedy(opened), said, what);
      assert.deepEqual(opened.errors, [], what);
      await opened.page.close();
    } finally {
      served.server.close();
    }
  }
});

// One answer of the server to a request written out whole: its status line and headers.
async function RawAnswer(port, text) {
  const socket = connect(port, '127.0.0.1');
  let answer = '';
  socket.on('data', (chunk) => { answer += chunk; });
  socket.end(text);
  await new Promise((resolve) => socket.on('close', resolve));
  return answer;
}

function Answer(port, path, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const asked = httpRequest({ host: '127.0.0.1', port, path, method, headers }, (response) => {
      response.resume();
      response.on('end', () => resolve(response));
    });
    asked.on('error', reject);
    asked.end();
  });
}

test('the project\'s server isolates the page in every answer it gives, whole, partial, bodiless or refused', async () => {
  const served = await ServePage(kPageDir);
  const { port } = served.server.address();
  try {
    const page = await Answer(port, '/');
    const answers = [
      ['the page', page, 200],
      ['the worker\'s script', await Answer(port, '/index.worker.js'), 200],
      ['the one-thread program', await Answer(port, '/one-thread.wasm', { method: 'HEAD' }), 200],
      ['a reload', await Answer(port, '/', { headers: { 'If-None-Match': page.headers.etag } }), 304],
      ['a range', await Answer(port, '/index.data', { headers: { Range: 'bytes=0-9' } }), 206],
      ['a missing file', await Answer(port, '/nothing.js'), 404],
      ['another method', await Answer(port, '/', { method: 'POST' }), 405],
      ['another host', await Answer(port, '/', { headers: { Host: 'example.test' } }), 421],
    ];
    for (const [what, answer, status] of answers) {
      assert.equal(answer.statusCode, status, what);
      for (const [name, value] of Object.entries(kIsolation)) assert.equal(answer.headers[name], value, what);
    }
    const tunnel = await RawAnswer(port, `CONNECT 127.0.0.1:${port} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
    assert.match(tunnel, /^HTTP\/1\.1 405 /);
    for (const [name, value] of Object.entries(kIsolation)) {
      assert.match(tunnel, new RegExp(`\r\n${name}: ${value}\r\n`, 'i'), 'CONNECT');
    }
  } finally {
    served.server.close();
  }
});
