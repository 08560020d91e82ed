// The page's server as a command (node page/serve.mjs), sent real HTTP requests on 127.0.0.1:
// well-formed and not, cut short, half-closed, pipelined, for other hosts, through links, racing
// a rebuild or a link swapped in, left unread, and started where it cannot listen.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readdirSync, renameSync, rmSync, statSync, symlinkSync, unlinkSync, utimesSync,
  writeFileSync,
} from 'node:fs';
import { createServer, request as httpRequest } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { Worker } from 'node:worker_threads';

const kServe = fileURLToPath(new URL('../../page/serve.mjs', import.meta.url));
const kSourceDir = fileURLToPath(new URL('../..', import.meta.url));
const kPatienceMs = 15000;
const kBigFileBytes = 24 << 20;  // far more than the socket buffers take in at once
const kSecret = 'a file beside the served folder';
const kStallVariable = 'CORVANE_WEB_STALL_SECONDS';

// A page folder of real files, with a file beside it that must never be served, and links: two
// that lead out of the folder, one that leads out and back in.
function MakeFixture() {
  const parent = mkdtempSync(join(tmpdir(), 'corvane-serve-'));
  const folder = join(parent, 'page');
  mkdirSync(join(folder, 'sub'), { recursive: true });
  writeFileSync(join(parent, 'secret.txt'), kSecret);
  writeFileSync(join(folder, 'index.html'), '<!doctype html><title>Corvane</title>\n');
  writeFileSync(join(folder, 'index.js'), 'console.log("Corvane");\n');
  writeFileSync(join(folder, 'index.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  writeFileSync(join(folder, 'index.data'), Buffer.alloc(kBigFileBytes, 7));
  writeFileSync(join(folder, 'sub', 'note.txt'), 'inside\n');
  symlinkSync(join(parent, 'secret.txt'), join(folder, 'outside.txt'));
  symlinkSync('..', join(folder, 'up'));
  symlinkSync('../page/sub', join(folder, 'around'));
  return { parent, folder };
}

// The command as a child process; with `fileLimit`, under that limit of open files (ulimit -n);
// `environment` adds to its environment.
function SpawnServer(folder, port, fileLimit = null, environment = {}) {
  const command = fileLimit === null ? [process.execPath, kServe, folder]
    : ['bash', '-c', `ulimit -n ${fileLimit} && exec "$0" "$@"`, process.execPath, kServe, folder];
  return spawn(command[0], command.slice(1), {
    env: { ...process.env, CORVANE_WEB_PORT: port, ...environment }, stdio: ['ignore', 'pipe', 'pipe'],
  });
}

// Starts the command; resolves once it prints its address, or rejects with what it wrote.
function StartServer(folder, { port = '0', fileLimit = null, environment = {} } = {}) {
  const child = SpawnServer(folder, port, fileLimit, environment);
  return new Promise((resolve, reject) => {
    let out = '';
    let errors = '';
    const timer = setTimeout(() => reject(new Error(`no address within ${kPatienceMs} ms: ${out}${errors}`)),
      kPatienceMs);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (found) {
        clearTimeout(timer);
        resolve({ child, port: Number(found[1]), exited: Exited(child), errors: () => errors });
      }
    });
    child.stderr.on('data', (chunk) => { errors += chunk; });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`ended with status ${code}: ${out}${errors}`));
    });
  });
}

function Exited(child) {
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
}

// Runs a command to its end (or kills it after the patience); resolves to what it did.
function RunToEnd(child) {
  let out = '';
  let errors = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const timer = setTimeout(() => child.kill('SIGKILL'), kPatienceMs);
  return Exited(child).then(({ code, signal }) => {
    clearTimeout(timer);
    return { code, signal, out, errors };
  });
}

// The Host header a browser sends for the server on `port`.
const HostOf = (port) => `127.0.0.1:${port}`;

// Sends bytes as they are and reads until the server closes; resolves to the status and the
// whole answer, or status null when the connection ended without one. With `halfClose`, the
// client closes its side as soon as the bytes are sent.
function RawRequest(port, text, { halfClose = false } = {}) {
  return new Promise((resolve) => {
    // Otherwise not half-closed: a server may drop a connection whose client has stopped sending.
    const socket = connect(port, '127.0.0.1', () => (halfClose ? socket.end(text) : socket.write(text)));
    socket.setTimeout(kPatienceMs, () => socket.destroy());
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', () => {});
    socket.on('close', () => {
      const answer = Buffer.concat(chunks).toString('latin1');
      const status = /^HTTP\/1\.1 (\d{3}) /.exec(answer);
      resolve({ status: status ? Number(status[1]) : null, answer });
    });
  });
}

// One request on its own connection; resolves to status, headers and body, or to { cut: true }
// when the connection ended before the body did.
function Request(port, path, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve) => {
    const sent = httpRequest({ host: '127.0.0.1', port, path, method, headers: { Connection: 'close', ...headers } },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
          body: Buffer.concat(chunks) }));
        response.on('aborted', () => resolve({ cut: true }));
        response.on('error', () => resolve({ cut: true }));
      });
    sent.on('error', () => resolve({ cut: true }));
    sent.end();
  });
}

// Asks for the big file `times` over on one connection, the requests sent back to back without
// waiting for answers, and hangs up at the first bytes, as a reload during loading does.
function DropDownload(port, times = 1) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1', () => {
      socket.write(`GET /index.data HTTP/1.1\r\nHost: ${HostOf(port)}\r\n\r\n`.repeat(times));
    });
    socket.once('data', () => { socket.destroy(); resolve(); });
    // A server out of file handles accepts and closes at once: no data, no error, only the close.
    socket.on('close', resolve);
    socket.on('error', resolve);
  });
}

// Asks for the big file twice on one connection, the requests sent back to back, and stops
// reading at the first bytes without hanging up. Resolves to the connection once those bytes
// have come, so the server has the file open.
function StallDownload(port) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => {
      socket.write(`GET /index.data HTTP/1.1\r\nHost: ${HostOf(port)}\r\n\r\n`.repeat(2));
    });
    socket.once('data', () => {
      socket.pause();
      resolve(socket);
    });
    socket.on('error', () => {});
    socket.once('close', () => reject(new Error('closed before its first bytes')));
  });
}

// Asks for the big file and reads it in bursts: after each `burstBytes` it stops reading for
// `pauseMs`, `pauses` times over, then reads to the end. Resolves to the answer's status, its
// Content-Length, the body's length and how many pauses it made.
function SlowDownload(port, { burstBytes, pauseMs, pauses }) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1', () => {
      socket.write(`GET /index.data HTTP/1.1\r\nHost: ${HostOf(port)}\r\nConnection: close\r\n\r\n`);
    });
    const chunks = [];
    let received = 0;
    let paused = 0;
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      received += chunk.length;
      if (paused < pauses && received >= (paused + 1) * burstBytes) {
        ++paused;
        socket.pause();
        setTimeout(() => socket.resume(), pauseMs);
      }
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      const answer = Buffer.concat(chunks);
      const headEnd = answer.indexOf('\r\n\r\n');
      const head = answer.subarray(0, headEnd).toString('latin1');
      resolve({
        status: Number(/^HTTP\/1\.1 (\d{3}) /.exec(head)?.[1]),
        length: Number(/^content-length: *(\d+)/im.exec(head)?.[1]),
        bodyLength: headEnd < 0 ? 0 : answer.length - headEnd - 4,
        paused,
      });
    });
  });
}

function OpenFiles(pid) {
  return readdirSync(`/proc/${pid}/fd`).length;
}

// The server hears of each drop in its own time: waits for its count of open files to come back
// to `baseline`, not for a time, and resolves to the last count.
async function OpenFilesSettled(pid, baseline) {
  const deadline = Date.now() + kPatienceMs;
  let open = OpenFiles(pid);
  while (open > baseline && Date.now() < deadline) {
    await sleep(100);
    open = OpenFiles(pid);
  }
  return open;
}

async function StopServer(server) {
  server.child.kill('SIGTERM');
  await server.exited;
}

let fixture;
let server;

before(() => {
  fixture = MakeFixture();
});

after(() => {
  if (fixture) rmSync(fixture.parent, { recursive: true, force: true });
});

// A server of its own for each test: one that a test ends takes no other down with it.
beforeEach(async () => {
  server = await StartServer(fixture.folder);
});

afterEach(async () => {
  if (server.child.exitCode === null) await StopServer(server);
});

test('a request target that is no path gets an answer, and the server serves on', async () => {
  // [target, whether the answer must be an error]
  const cases = [
    ['https://', true], ['http://[', true], ['http:///', false], ['ftp://', true], ['*', true],
    ['http://127.0.0.1/index.html', false], ['index.html', true], ['/%', true], ['/%00', true],
  ];
  for (const [target, bad] of cases) {
    const { status, answer } = await RawRequest(server.port,
      `GET ${target} HTTP/1.1\r\nHost: ${HostOf(server.port)}\r\nConnection: close\r\n\r\n`);
    assert.ok(status !== null, `no answer to ${target}: ${answer}`);
    if (bad) assert.ok(status >= 400 && status < 500, `${target}: ${status}`);
    assert.doesNotMatch(answer, /\bat .*\.m?js:\d+/, `a stack trace in the answer to ${target}`);
    const page = await Request(server.port, '/index.html');
    assert.equal(page.status, 200, `after ${target}`);
  }
});

test('downloads dropped after their first bytes leave no file open', async () => {
  const kDropped = 40;
  assert.equal((await Request(server.port, '/index.html')).status, 200);
  const baseline = OpenFiles(server.child.pid);
  for (let i = 0; i < kDropped; ++i) await DropDownload(server.port);
  const open = await OpenFilesSettled(server.child.pid, baseline);
  assert.ok(open <= baseline, `${open} files open after ${kDropped} dropped downloads, ${baseline} before`);
  const whole = await Request(server.port, '/index.data');
  assert.equal(whole.status, 200);
  assert.equal(whole.body.length, kBigFileBytes);
});

test('requests pipelined on a connection dropped before their answers leave no file open', async () => {
  const kConnections = 30;
  const kPipelined = 20;
  assert.equal((await Request(server.port, '/index.html')).status, 200);
  const baseline = OpenFiles(server.child.pid);
  for (let i = 0; i < kConnections; ++i) await DropDownload(server.port, kPipelined);
  const open = await OpenFilesSettled(server.child.pid, baseline);
  assert.ok(open <= baseline,
    `${open} files open after ${kConnections} connections of ${kPipelined} pipelined requests, ${baseline} before`);
});

test('pipelined requests are answered whole, each in its turn', async () => {
  const ask = (path, last = false) =>
    `GET ${path} HTTP/1.1\r\nHost: ${HostOf(server.port)}\r\n${last ? 'Connection: close\r\n' : ''}\r\n`;
  const { answer } = await RawRequest(server.port,
    ask('/sub/note.txt') + ask('/index.js') + ask('/nothing-here') + ask('/sub/note.txt', true));
  const statuses = [...answer.matchAll(/^HTTP\/1\.1 (\d{3}) /gm)].map((m) => Number(m[1]));
  assert.deepEqual(statuses, [200, 200, 404, 200]);
  assert.equal(answer.split('inside\n').length - 1, 2);
  assert.ok(answer.includes('console.log("Corvane");'));
});

test('only the names a browser here sends for this server are answered', async () => {
  const port = server.port;
  // [Host header, whether it is answered]
  const cases = [
    [`127.0.0.1:${port}`, true], [`localhost:${port}`, true], [`LocalHost:${port}`, true],
    ['corvane.example.com', false], [`corvane.example.com:${port}`, false], ['127.0.0.1', false],
    ['localhost', false], [`127.0.0.1:${port + 1}`, false], [`127.0.0.1:${port}.example.com`, false],
    [`0.0.0.0:${port}`, false], [`[::1]:${port}`, false], ['', false],
  ];
  for (const [host, answered] of cases) {
    const { status, answer } = await RawRequest(port,
      `GET /sub/note.txt HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`);
    if (answered) {
      assert.equal(status, 200, host);
      assert.ok(answer.endsWith('inside\n'), host);
    } else {
      assert.ok(status >= 400 && status < 500, `${host}: ${status}`);
      assert.ok(!answer.includes('inside'), host);
    }
  }
  const noHost = await RawRequest(port, 'GET /sub/note.txt HTTP/1.0\r\n\r\n');
  assert.ok(noHost.status >= 400 && noHost.status < 500, `no Host: ${noHost.status}`);
});

test('an answer the server fails to give is told on its terminal, and a refusal is not', async () => {
  // A link to itself: the library cannot read it and answers 500.
  symlinkSync('loop.txt', join(fixture.folder, 'loop.txt'));
  try {
    assert.equal((await Request(server.port, '/nothing-here')).status, 404);
    assert.equal((await RawRequest(server.port, 'GET /sub/note.txt HTTP/1.1\r\nHost: elsewhere\r\nConnection: close\r\n\r\n')).status, 421);
    assert.equal((await Request(server.port, '/loop.txt')).status, 500);
    // A target with a byte some terminals take for the start of a control sequence is refused
    // before it reaches the line, which prints the target as sent.
    const control = await RawRequest(server.port, Buffer.concat([Buffer.from('GET /loop.txt?'),
      Buffer.from([0x9b]), Buffer.from(`2J HTTP/1.1\r\nHost: ${HostOf(server.port)}\r\nConnection: close\r\n\r\n`)]));
    assert.equal(control.status, 400);
    assert.equal((await Request(server.port, '/loop.txt?again')).status, 500);
    const deadline = Date.now() + kPatienceMs;
    const Lines = () => server.errors().split('\n').filter((line) => line !== '');
    while (Lines().length < 2 && Date.now() < deadline) await sleep(50);
    await sleep(200);  // time for a line that should not come
    const lines = Lines();
    assert.equal(lines.length, 2, server.errors());
    assert.match(lines[0], /^Corvane's server could not answer GET \/loop\.txt \(500\): ELOOP/);
    assert.match(lines[1], /^Corvane's server could not answer GET \/loop\.txt\?again \(500\): ELOOP/);
  } finally {
    unlinkSync(join(fixture.folder, 'loop.txt'));
  }
});

test('a reload asks before it uses a copy, is answered 304 while the file is the same, 200 once rebuilt', async () => {
  const first = await Request(server.port, '/index.wasm');
  assert.equal(first.headers['cache-control'], 'no-cache');
  assert.ok(first.headers.etag, 'no validator to ask with');
  const again = await Request(server.port, '/index.wasm', { headers: { 'If-None-Match': first.headers.etag } });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  // A rebuild writes the file anew, at a later time.
  const path = join(fixture.folder, 'index.wasm');
  const later = new Date(statSync(path).mtimeMs + 5000);
  utimesSync(path, later, later);
  const rebuilt = await Request(server.port, '/index.wasm', { headers: { 'If-None-Match': first.headers.etag } });
  assert.equal(rebuilt.status, 200);
  assert.equal(rebuilt.body.length, 8);
});

test('under a small limit of open files, many downloads dropped at once leave it serving', async () => {
  const kFileLimit = 64;
  const kDropped = 3 * kFileLimit;
  const limited = await StartServer(fixture.folder, { fileLimit: kFileLimit });
  try {
    for (let round = 0; round < 3; ++round) {
      await Promise.all(Array.from({ length: kDropped / 3 }, () => DropDownload(limited.port)));
    }
    assert.equal(limited.child.exitCode, null, 'the server ended');
    const whole = await Request(limited.port, '/index.data');
    assert.equal(whole.status, 200);
    assert.equal(whole.body.length, kBigFileBytes);
  } finally {
    await StopServer(limited);
  }
});

test('a file replaced or removed while it is served neither ends the server nor mixes versions', async () => {
  const kRounds = 40;
  const kVersionBytes = 4 << 20;
  const served = join(fixture.folder, 'index.js');
  const staged = join(fixture.folder, 'index.js.new');
  const answers = [];
  for (let round = 0; round < kRounds; ++round) {
    const version = 0x41 + (round % 26);
    const asked = Request(server.port, '/index.js');
    // As a rebuild does: the old file goes away or a new one takes its name.
    if (round % 3 === 0) {
      unlinkSync(served);
      await sleep(1);
    }
    writeFileSync(staged, Buffer.alloc(kVersionBytes, version));
    renameSync(staged, served);
    answers.push(await asked);
  }
  for (const answer of answers) {
    if (answer.cut || answer.status === 404) continue;
    assert.equal(answer.status, 200);
    assert.equal(answer.body.length, Number(answer.headers['content-length']));
    assert.ok(answer.body.every((b) => b === answer.body[0]), 'one answer mixes two versions of the file');
  }
  const last = await Request(server.port, '/index.js');
  assert.equal(last.status, 200);
  assert.equal(last.body.length, kVersionBytes);
  assert.equal(last.body[0], 0x41 + ((kRounds - 1) % 26));
});

test('only GET and HEAD are served; other methods get 405 and the methods allowed', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS']) {
    const answer = await Request(server.port, '/index.html', { method });
    assert.equal(answer.status, 405, method);
    assert.equal(answer.headers.allow, 'GET, HEAD', method);
  }
  const head = await Request(server.port, '/index.wasm', { method: 'HEAD' });
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-length'], '8');
  assert.equal(head.body.length, 0);
});

test('answers carry their length, serve ranges, and name the types the page needs', async () => {
  const whole = await Request(server.port, '/index.data');
  assert.equal(whole.headers['content-length'], String(kBigFileBytes));
  const part = await Request(server.port, '/index.wasm', { headers: { Range: 'bytes=1-3' } });
  assert.equal(part.status, 206);
  assert.equal(part.headers['content-range'], 'bytes 1-3/8');
  assert.deepEqual([...part.body], [0x61, 0x73, 0x6d]);
  const outside = await Request(server.port, '/index.wasm', { headers: { Range: 'bytes=100-200' } });
  assert.equal(outside.status, 416);

  const types = [
    ['/', /^text\/html/], ['/index.html', /^text\/html/], ['/index.js', /^text\/javascript/],
    ['/index.wasm', /^application\/wasm$/], ['/index.data', /^application\/octet-stream$/],
  ];
  for (const [path, type] of types) {
    const answer = await Request(server.port, path, { method: 'HEAD' });
    assert.equal(answer.status, 200, path);
    assert.match(answer.headers['content-type'], type, path);
    assert.equal(answer.headers['x-content-type-options'], 'nosniff', path);
  }
  const missing = await Request(server.port, '/nothing-here.js');
  assert.equal(missing.status, 404);
  assert.equal(missing.headers['x-content-type-options'], 'nosniff');
});

test('only the files inside the served folder are served', async () => {
  const outside = ['/../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt', '/sub/../../secret.txt',
    '/sub/%2e%2e/%2e%2e/secret.txt', '/foo/bar/index.wasm', '/sub/index.html',
    // through links that lead out
    '/outside.txt', '/up/secret.txt', '/%75p/secret.txt', '/up/', '/up', '/sub/../up/secret.txt'];
  for (const target of outside) {
    const { status, answer } = await RawRequest(server.port,
      `GET ${target} HTTP/1.1\r\nHost: ${HostOf(server.port)}\r\nConnection: close\r\n\r\n`);
    assert.ok(status >= 400 && status < 500, `${target}: ${status}`);
    assert.ok(!answer.includes(kSecret), target);
  }
  // A link that leads out and back in leads to a file of the folder.
  for (const target of ['/sub/note.txt', '/around/note.txt', '/up/page/sub/note.txt']) {
    const inside = await Request(server.port, target);
    assert.equal(inside.status, 200, target);
    assert.equal(inside.body.toString(), 'inside\n', target);
  }
});

test('a port it cannot use is said in one plain line, and the command fails', async () => {
  const taken = createServer();
  await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
  try {
    // [CORVANE_WEB_PORT, what the line must name]
    const cases = [
      ['abc', /CORVANE_WEB_PORT/], ['70000', /CORVANE_WEB_PORT/], ['-1', /CORVANE_WEB_PORT/],
      ['80.5', /CORVANE_WEB_PORT/], [' 8640', /CORVANE_WEB_PORT/],
      [String(taken.address().port), new RegExp(`${taken.address().port}.*taken`)],
    ];
    for (const [port, named] of cases) {
      const run = await RunToEnd(SpawnServer(fixture.folder, port));
      assert.ok(run.code !== 0 && run.code !== null, `port '${port}': status ${run.code}, signal ${run.signal}`);
      assert.equal(run.out, '', `port '${port}'`);
      const lines = run.errors.trimEnd().split('\n');
      assert.equal(lines.length, 1, `port '${port}': ${run.errors}`);
      assert.match(lines[0], named);
    }
  } finally {
    taken.close();
  }
});

test('./run web says what is wrong with the port before it builds the page', async () => {
  const log = join(kSourceDir, 'build', 'web.log');  // what the build writes
  const TimeOfLog = () => (existsSync(log) ? statSync(log).mtimeMs : null);
  const taken = createServer();
  await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
  try {
    const built = TimeOfLog();
    // [CORVANE_WEB_PORT, what the last line must name]
    const cases = [['abc', /CORVANE_WEB_PORT is 'abc'/], [String(taken.address().port), /taken by another program/]];
    for (const [port, named] of cases) {
      const run = await RunToEnd(spawn(join(kSourceDir, 'run'), ['web'], {
        cwd: kSourceDir, env: { ...process.env, CORVANE_WEB_PORT: port }, stdio: ['ignore', 'pipe', 'pipe'],
      }));
      assert.ok(run.code !== 0 && run.code !== null, `port '${port}': status ${run.code}, signal ${run.signal}`);
      assert.match(run.errors.trimEnd().split('\n').at(-1), named, `port '${port}'`);
      assert.equal(TimeOfLog(), built, `port '${port}': the page was built first`);
    }
  } finally {
    taken.close();
  }
});

test('a name swapped between a file of the folder and a link out of it never serves the file outside', async () => {
  const kAnswers = 3000;
  const kInFlight = 4;
  const kInside = 'a file of the folder\n';
  const kOutside = 'a file outside, which a swapped link names\n';
  const outside = join(fixture.parent, 'swapped-in.txt');
  const names = ['victim.txt', '.victim-plain', '.victim-link'].map((name) => join(fixture.folder, name));
  writeFileSync(outside, kOutside);
  writeFileSync(names[0], kInside);
  // The name is renamed over, each swap atomic, as fast as a thread of its own can: a plain file
  // of the folder, then a link that leads out, and again.
  const swapper = new Worker(`
    const { renameSync, symlinkSync, writeFileSync } = require('node:fs');
    const { workerData: { names: [victim, plain, link], outside, inside } } = require('node:worker_threads');
    for (;;) {
      writeFileSync(plain, inside);
      renameSync(plain, victim);
      symlinkSync(outside, link);
      renameSync(link, victim);
    }`, { eval: true, workerData: { names, outside, inside: kInside } });
  try {
    const answers = [];
    await Promise.all(Array.from({ length: kInFlight }, async () => {
      while (answers.length < kAnswers) answers.push(await Request(server.port, '/victim.txt'));
    }));
    const counts = { 200: 0, 404: 0 };
    for (const answer of answers) {
      assert.ok(!answer.cut && answer.status in counts, `answered ${answer.cut ? 'nothing' : answer.status}`);
      ++counts[answer.status];
      if (answer.status === 200) assert.equal(answer.body.toString(), kInside);
      assert.ok(!answer.body.toString().includes(kOutside.slice(0, 10)), 'the file outside was served');
    }
    // Both sides of the swap were met, or the race proves nothing.
    assert.ok(counts[200] > 0 && counts[404] > 0, JSON.stringify(counts));
  } finally {
    await swapper.terminate();
    for (const name of [...names, outside]) rmSync(name, { force: true });
  }
});

test('clients that stop reading are let go within the bound, their files closed, while others load', async () => {
  // A short bound, so that the test need not wait out the full one.
  const kStallSeconds = 4;
  const kStalled = 50;
  const stalling = await StartServer(fixture.folder, { environment: { [kStallVariable]: String(kStallSeconds) } });
  const sockets = [];
  try {
    const pid = stalling.child.pid;
    assert.equal((await Request(stalling.port, '/index.html')).status, 200);
    const baseline = OpenFiles(pid);
    // Slow but moving: each pause is well within the bound, all of them together longer.
    const slow = SlowDownload(stalling.port, { burstBytes: 1 << 20, pauseMs: kStallSeconds * 250, pauses: 5 });
    sockets.push(...await Promise.all(Array.from({ length: kStalled }, () => StallDownload(stalling.port))));
    const held = OpenFiles(pid);
    assert.ok(held >= baseline + 2 * kStalled,
      `${held} files open with ${kStalled} stalled downloads, ${baseline} before`);
    for (const path of ['/index.html', '/index.js', '/index.wasm', '/index.data']) {
      const answer = await Request(stalling.port, path);
      assert.equal(answer.status, 200, path);
      assert.equal(answer.body.length, statSync(join(fixture.folder, path)).size, path);
    }
    const open = await OpenFilesSettled(pid, baseline);
    assert.ok(open <= baseline, `${open} files open after ${kStalled} stalled downloads, ${baseline} before`);
    const { status, length, bodyLength, paused } = await slow;
    assert.equal(paused, 5);
    assert.equal(status, 200);
    assert.equal(length, kBigFileBytes);
    assert.equal(bodyLength, kBigFileBytes, 'the slow download was cut');
  } finally {
    for (const socket of sockets) socket.destroy();
    await StopServer(stalling);
  }
});

test('a request half-closed at once is answered; its name and its method are held to what is served', async () => {
  const port = server.port;
  const Ask = (target, { method = 'GET', hosts = [HostOf(port)] } = {}) =>
    `${method} ${target} HTTP/1.1\r\n${hosts.map((host) => `Host: ${host}\r\n`).join('')}`;
  const kClose = 'Connection: close\r\n\r\n';
  const kNote = '/sub/note.txt';
  const kElsewhere = 'corvane.example.com';
  // [case, bytes sent, whether the client half-closes at once, the statuses answered]
  const cases = [
    ['half-closed', `${Ask(kNote)}\r\n`, true, [200]],
    ['two pipelined, half-closed', `${Ask(kNote)}\r\n${Ask('/nothing-here')}\r\n`, true, [200, 404]],
    ['absolute form, this server', Ask(`http://127.0.0.1:${port}${kNote}`) + kClose, false, [200]],
    ['absolute form, localhost', Ask(`HTTP://LocalHost:${port}${kNote}`) + kClose, false, [200]],
    ['absolute form, this server, Host another',
      Ask(`http://127.0.0.1:${port}${kNote}`, { hosts: [kElsewhere] }) + kClose, false, [200]],
    ['absolute form, another site', Ask(`http://${kElsewhere}${kNote}`) + kClose, false, [421]],
    ['absolute form, another site at this port', Ask(`http://${kElsewhere}:${port}${kNote}`) + kClose, false, [421]],
    ['absolute form, another scheme', Ask(`https://127.0.0.1:${port}${kNote}`) + kClose, false, [421]],
    ['absolute form, a user named', Ask(`http://me@127.0.0.1:${port}${kNote}`) + kClose, false, [421]],
    ['two Hosts, this server first', Ask(kNote, { hosts: [HostOf(port), kElsewhere] }) + kClose, false, [400]],
    ['two Hosts, this server second', Ask(kNote, { hosts: [kElsewhere, HostOf(port)] }) + kClose, false, [400]],
    ['two Hosts, both this server', Ask(kNote, { hosts: [HostOf(port), HostOf(port)] }) + kClose, false, [400]],
    ['CONNECT to this server', `${Ask(HostOf(port), { method: 'CONNECT' })}\r\n`, false, [405]],
    ['CONNECT elsewhere', `${Ask(`${kElsewhere}:443`, { method: 'CONNECT', hosts: [`${kElsewhere}:443`] })}\r\n`,
      false, [405]],
  ];
  for (const [name, text, halfClose, statuses] of cases) {
    const { answer } = await RawRequest(port, text, { halfClose });
    assert.deepEqual([...answer.matchAll(/^HTTP\/1\.1 (\d{3}) /gm)].map((m) => Number(m[1])), statuses, name);
    assert.equal(answer.split('inside\n').length - 1, statuses.filter((status) => status === 200).length, name);
    if (statuses.includes(405)) assert.match(answer, /^Allow: GET, HEAD\r$/im, name);
    const page = await Request(port, '/index.html');
    assert.equal(page.status, 200, `after ${name}`);
  }
});

test('every answer closes its file: whole, partial, without a body, refused', async () => {
  const port = server.port;
  const { etag } = (await Request(port, '/index.wasm')).headers;
  const baseline = OpenFiles(server.child.pid);
  // [path, request options, status]
  const cases = [
    ['/index.wasm', {}, 200], ['/index.wasm', { method: 'HEAD' }, 200],
    ['/index.wasm', { headers: { 'If-None-Match': etag } }, 304],
    ['/index.wasm', { headers: { Range: 'bytes=1-3' } }, 206],
    ['/index.wasm', { headers: { Range: 'bytes=100-200' } }, 416], ['/sub', {}, 404], ['/outside.txt', {}, 404],
  ];
  for (let round = 0; round < 10; ++round) {
    for (const [path, options, status] of cases) {
      assert.equal((await Request(port, path, options)).status, status, path);
    }
  }
  const open = await OpenFilesSettled(server.child.pid, baseline);
  assert.ok(open <= baseline, `${open} files open after ${10 * cases.length} answers, ${baseline} before`);
  // A file left to the garbage collector would be closed in the end, with a warning here.
  assert.equal(server.errors(), '');
});

test('a named pipe in the folder is refused at once, and the server serves on', async () => {
  const pipe = join(fixture.folder, 'pipe');
  execFileSync('mkfifo', [pipe]);
  try {
    // More times than node has threads for opening files: none of them is held by the pipe.
    for (let i = 0; i < 6; ++i) {
      const { status } = await RawRequest(server.port,
        `GET /pipe HTTP/1.1\r\nHost: ${HostOf(server.port)}\r\nConnection: close\r\n\r\n`);
      assert.equal(status, 404);
    }
    assert.equal((await Request(server.port, '/index.html')).status, 200);
  } finally {
    unlinkSync(pipe);
  }
});

test('a stall bound it cannot use is said in one plain line, and the command fails', async () => {
  for (const seconds of ['abc', '0', '-1', '1.5', '3601', ' 30']) {
    const run = await RunToEnd(SpawnServer(fixture.folder, '0', null, { [kStallVariable]: seconds }));
    assert.ok(run.code !== 0 && run.code !== null, `'${seconds}': status ${run.code}, signal ${run.signal}`);
    assert.equal(run.out, '', `'${seconds}'`);
    const lines = run.errors.trimEnd().split('\n');
    assert.equal(lines.length, 1, `'${seconds}': ${run.errors}`);
    assert.match(lines[0], new RegExp(`^${kStallVariable} is '${seconds}'`));
  }
});
