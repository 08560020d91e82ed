// Serves the built page (the folder that holds index.html, index.js, index.wasm and index.data)
// on 127.0.0.1. As a command: node page/serve.mjs [folder]; the port is CORVANE_WEB_PORT (8640
// when unset, 0 for any free one), and it prints the address to open. As node page/serve.mjs
// --check it serves nothing and only says, as serving would, what is wrong with the port.
// CORVANE_WEB_STALL_SECONDS is the longest a connection on which nothing moves is kept (30 s
// when unset); the tests set a few seconds, to see a stalled download let go without waiting out
// the full bound.
// What is served and how (which file a path names, paths that climb out, ranges, lengths,
// validators, types) is the static-file library's; this file picks the folder, the address, the
// port and the headers the page needs, and refuses what the library would let through: names
// of other sites, links that lead out of the folder, and connections that stall.
import { constants, existsSync } from 'node:fs';
import { open, readlink, realpath } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import finalhandler from 'finalhandler';
import parseUrl from 'parseurl';
import send from 'send';

const kHost = '127.0.0.1';
const kDefaultPort = 8640;
const kHighestPort = 65535;
const kPortVariable = 'CORVANE_WEB_PORT';
const kStallVariable = 'CORVANE_WEB_STALL_SECONDS';
// A browser here takes in a whole file in moments; a client that has taken nothing for this
// long has stopped, and holds a connection and a file for nothing.
const kDefaultStallSeconds = 30;
const kLongestStallSeconds = 3600;
const kIndexFile = 'index.html';  // what the library serves for a path that names a folder
const kMethodsServed = 'GET, HEAD';

// Every answer: no guessing of types, and no copy used without asking first. A reload asks
// with the library's validators (size and time of change) and is answered 304 for each file
// that has not changed; a rebuild changes them all. The page is isolated from other sites'
// windows and resources, which is what a browser asks before it lets the page share memory with
// a worker: the step's second thread.
const kCommonHeaders = {
  'X-Content-Type-Options': 'nosniff',
  'Cache-Control': 'no-cache',
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

function SetCommonHeaders(response) {
  for (const [name, value] of Object.entries(kCommonHeaders)) response.setHeader(name, value);
}

// The Host headers a browser on this machine sends for this server. A page of another site that
// points its own name at 127.0.0.1 sends its name instead, and must read nothing from here.
function HostsServed(port) {
  return new Set([`${kHost}:${port}`, `localhost:${port}`]);
}

// Why a request is not for this server, as a status, or null when it is. HTTP/1.1 takes the
// name from the request line when the target carries one (the absolute form a proxy is sent),
// and from the Host header only otherwise; a request with two Host headers names no one server.
function MisdirectedStatus(request, hostsServed) {
  const hostHeaders = request.rawHeaders.filter((field, index) => index % 2 === 0 && /^host$/i.test(field));
  if (hostHeaders.length > 1) return 400;
  const absolute = /^([a-z][a-z\d+.-]*):\/\/([^/?#]*)/i.exec(request.url);
  // Another scheme is no name of this server's either.
  if (absolute !== null && absolute[1].toLowerCase() !== 'http') return 421;
  const name = absolute === null ? request.headers.host : absolute[2];
  return hostsServed.has(name?.toLowerCase()) ? null : 421;
}

// A failure of the server's own (5xx) is told on its terminal: the page says only that the server
// failed, and whoever runs it needs the cause. The target printed holds no control character:
// node's parser refuses a request whose target has one (a test sends one).
function TellFailure(error, request) {
  const status = error.status ?? error.statusCode ?? 500;
  if (status < 500) return;
  console.error(`Corvane's server could not answer ${request.method} ${request.url} (${status}): ${error.message}`);
}

// The file of a request sent pipelined behind others is opened once its answer can be sent: the
// answers wait their turn, and a connection dropped before then would close none of them.
function WhenAnswerable(response, answer) {
  if (response.socket === null) {
    response.once('socket', answer);
  } else {
    answer();
  }
}

// The packed images have no registered type of their own.
function SetFileHeaders(response, path) {
  if (path.endsWith('.data')) response.setHeader('Content-Type', 'application/octet-stream');
}

// The library looks a file up by its name to check it, again to describe it and again to open
// it, and a name can be swapped between any two of those: a plain file of the folder at the
// check, a link out of it at the open. So the file is opened once, here, and the folder rule is
// held on the open file itself: where the kernel says the descriptor lies (its link under
// /proc/self/fd, which Linux keeps for every open file, and which no later swap of the name
// changes). The library cannot be handed a descriptor, so on this request's sender its steps
// that look up a name (sendFile, sendIndex) and open one (stream), as the version pinned in
// package-lock.json has them, are replaced by this and by a stream of the descriptor; the
// library then describes that descriptor (validators, ranges, HEAD, types) and sends it.
async function SendOpened(sending, response, realFolder, path) {
  if (response.destroyed) return;
  let handle;
  try {
    // Not blocking: a named pipe would hold the open until something wrote to it.
    handle = await open(path, constants.O_RDONLY | constants.O_NONBLOCK);
  } catch (error) {
    sending.onStatError(error);
    return;
  }
  if (response.destroyed) {
    handle.close();
    return;
  }
  // With the answer, however it ends: a stream read to its end leaves the file open, and a read
  // still under way finishes first.
  response.once('close', () => handle.close());
  let real;
  let stat;
  try {
    [real, stat] = await Promise.all([readlink(`/proc/self/fd/${handle.fd}`), handle.stat()]);
  } catch (error) {
    sending.error(500, error);  // where the file lies cannot be known, so it is not sent
    return;
  }
  if (!real.startsWith(realFolder + sep) || !stat.isFile()) {
    sending.error(404);
    return;
  }
  sending.stream = (_, { start, end }) => {
    const stream = handle.createReadStream({ start, end, autoClose: false });
    stream.on('error', (error) => sending.onStatError(error));
    response.once('close', () => stream.destroy());
    stream.pipe(response);
  };
  sending.send(path, stat);
}

// Starts serving `folder`; port 0 takes any free port. A connection on which nothing moves
// (nothing read from it, nothing written to it) is dropped within `stallSeconds`: a download
// whose client has stopped reading among them, its file closed with it. Resolves to the server
// and its address.
export async function ServePage(folder, port = 0, { stallSeconds = kDefaultStallSeconds } = {}) {
  const realFolder = await realpath(folder);
  // Node lets a connection's time run out once more when its last write has moved since it was
  // queued, so a stalled download is dropped after one or two of these: within the bound.
  const stallMs = stallSeconds * 500;
  let hostsServed = null;  // once the port is known
  const server = createServer((request, response) => {
    SetCommonHeaders(response);
    // Error answers carry their status line only, never a stack.
    const answerError = finalhandler(request, response, { env: 'production', onerror: TellFailure });
    WhenAnswerable(response, () => {
      const misdirected = MisdirectedStatus(request, hostsServed);
      if (misdirected !== null) {
        answerError(Object.assign(new Error('another host'), { status: misdirected }));
        return;
      }
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        response.statusCode = 405;
        response.setHeader('Allow', kMethodsServed);
        response.setHeader('Content-Length', '0');
        response.end();
        return;
      }
      let pathname;
      try {
        ({ pathname } = parseUrl(request));
      } catch {
        pathname = null;
      }
      if (typeof pathname !== 'string') {
        answerError(Object.assign(new Error('no path'), { status: 400 }));
        return;
      }
      const sending = send(request, pathname, {
        root: folder,
        index: [kIndexFile],
        dotfiles: 'deny',
        cacheControl: false,
      });
      sending.sendFile = (path) => SendOpened(sending, response, realFolder, path);
      sending.sendIndex = (path) => SendOpened(sending, response, realFolder, join(path, kIndexFile));
      sending.on('headers', SetFileHeaders);
      sending.on('error', answerError);
      sending.pipe(response);
    });
  });
  // A client that sends its request and at once closes its side of the connection (as a
  // command-line client may) still reads the answer, which is given after that close.
  server.httpAllowHalfOpen = true;
  server.setTimeout(stallMs);
  // CONNECT asks for a tunnel, and node hands its connection over bare: it is refused as every
  // other method not served is, and let go once the client closes or stalls.
  server.on('connect', (request, socket) => {
    socket.on('error', () => {});
    socket.setTimeout(stallMs, () => socket.destroy());
    const headers = { Allow: kMethodsServed, 'Content-Length': '0', Connection: 'close', ...kCommonHeaders };
    const lines = Object.entries(headers).map(([name, value]) => `${name}: ${value}\r\n`);
    socket.end(`HTTP/1.1 405 Method Not Allowed\r\n${lines.join('')}\r\n`);
    socket.resume();
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, kHost, resolve);
  });
  hostsServed = HostsServed(server.address().port);
  return { server, address: `http://${kHost}:${server.address().port}/` };
}

// The whole number from `lowest` to `highest` that `variable` holds in the environment,
// `fallback` when it is unset, or null when it holds none.
function NumberFromEnvironment(variable, fallback, lowest, highest) {
  const value = process.env[variable];
  if (value === undefined || value === '') return fallback;
  if (!/^\d+$/.test(value) || value.length > String(highest).length) return null;
  const number = Number(value);
  return number >= lowest && number <= highest ? number : null;
}

function Refusal(error, folder, port) {
  if (error.code === 'EADDRINUSE') {
    return `Port ${port} on ${kHost} is taken by another program: stop it, or set ${kPortVariable} to another port.`;
  }
  if (error.code === 'EACCES') {
    return `Port ${port} on ${kHost} is not open to this user: set ${kPortVariable} to a port above 1023.`;
  }
  return `Cannot serve ${folder} on ${kHost}:${port}: ${error.message}`;
}

// Listens on the port and lets it go at once: whether it can be served now.
async function TryPort(port) {
  const probe = createServer();
  await new Promise((resolve, reject) => {
    probe.once('error', reject);
    probe.listen(port, kHost, resolve);
  });
  await new Promise((resolve) => probe.close(resolve));
}

async function Main(args) {
  const port = NumberFromEnvironment(kPortVariable, kDefaultPort, 0, kHighestPort);
  if (port === null) {
    return `${kPortVariable} is '${process.env[kPortVariable]}': give a port number from 0 to ${kHighestPort}.`;
  }
  const stallSeconds = NumberFromEnvironment(kStallVariable, kDefaultStallSeconds, 1, kLongestStallSeconds);
  if (stallSeconds === null) {
    const value = process.env[kStallVariable];
    return `${kStallVariable} is '${value}': give a whole number of seconds from 1 to ${kLongestStallSeconds}.`;
  }
  if (args[0] === '--check') {
    try {
      await TryPort(port);
      return null;
    } catch (error) {
      return Refusal(error, 'the page', port);
    }
  }
  const folder = args[0] ?? join(fileURLToPath(new URL('..', import.meta.url)), 'build', 'web', 'page');
  if (!existsSync(join(folder, 'index.html'))) return `No page in ${folder}: build it first (./run web).`;
  try {
    const { address } = await ServePage(folder, port, { stallSeconds });
    console.log(`Corvane is served at ${address} (Ctrl-C stops it)`);
    return null;
  } catch (error) {
    return Refusal(error, folder, port);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const refusal = await Main(process.argv.slice(2));
  if (refusal !== null) {
    console.error(refusal);
    process.exitCode = 1;
  }
}
