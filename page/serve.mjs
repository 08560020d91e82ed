// Serves the built page (the folder that holds index.html, index.js, index.wasm and index.data)
// on 127.0.0.1. As a command: node page/serve.mjs [folder]; the port is CORVANE_WEB_PORT (8640
// when unset, 0 for any free one), and it prints the address to open. As node page/serve.mjs
// --check it serves nothing and only says, as serving would, what is wrong with the port.
// What is served and how (methods, ranges, lengths, paths that leave the folder, files that
// change underfoot) is the static-file library's; this file picks the folder, the address, the
// port and the headers the page needs, and refuses what the library would let through: names
// of other sites, and links that lead out of the folder.
import { existsSync } from 'node:fs';
import { realpath } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import finalhandler from 'finalhandler';
import parseUrl from 'parseurl';
import serveStatic from 'serve-static';

const kHost = '127.0.0.1';
const kDefaultPort = 8640;
const kHighestPort = 65535;
const kPortVariable = 'CORVANE_WEB_PORT';
const kIndexFile = 'index.html';  // what the library serves for a path that names a folder

// Every answer: no guessing of types, and no copy used without asking first. A reload asks
// with the library's validators (size and time of change) and is answered 304 for each file
// that has not changed; a rebuild changes them all.
function SetCommonHeaders(response) {
  response.setHeader('X-Content-Type-Options', 'nosniff');
  response.setHeader('Cache-Control', 'no-cache');
}

// The Host headers a browser on this machine sends for this server. A page of another site that
// points its own name at 127.0.0.1 sends its name instead, and must read nothing from here.
function HostsServed(port) {
  return new Set([`${kHost}:${port}`, `localhost:${port}`]);
}

// A failure of the server's own (5xx) is told on its terminal: the page says only that the server
// failed, and whoever runs it needs the cause. The target printed holds no control character:
// node's parser refuses a request whose target has one (a test sends one).
function TellFailure(error, request) {
  const status = error.status ?? error.statusCode ?? 500;
  if (status < 500) return;
  console.error(`Corvane's server could not answer ${request.method} ${request.url} (${status}): ${error.message}`);
}

// The file the library would open for `request`, found as the library finds it; null where the
// library refuses the request itself.
function FileAsked(folder, request) {
  let decoded;
  try {
    const { pathname } = parseUrl(request);  // throws on a target that is no URL
    if (typeof pathname !== 'string') return null;
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = normalize(join(folder, decoded));
  return decoded.endsWith('/') ? join(file, kIndexFile) : file;
}

// Whether `file` is a link, or lies under one, that leads out of the folder (known by its real
// path, `realFolder`). A file that does not exist leads nowhere: the library answers 404.
async function LeadsOut(realFolder, file) {
  try {
    const real = await realpath(file);
    return real !== realFolder && !real.startsWith(realFolder + sep);
  } catch {
    return false;
  }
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

// Starts serving `folder`; port 0 takes any free port. Resolves to the server and its address.
export async function ServePage(folder, port = 0) {
  const realFolder = await realpath(folder);
  const serveFiles = serveStatic(folder, {
    fallthrough: false,  // a method other than GET or HEAD gets 405, a missing file 404
    dotfiles: 'deny',
    redirect: false,
    cacheControl: false,
    setHeaders: SetFileHeaders,
  });
  let hostsServed = null;  // once the port is known
  const server = createServer((request, response) => {
    SetCommonHeaders(response);
    // Error answers carry their status line only, never a stack.
    const answerError = finalhandler(request, response, { env: 'production', onerror: TellFailure });
    WhenAnswerable(response, async () => {
      if (!hostsServed.has(request.headers.host?.toLowerCase())) {
        answerError(Object.assign(new Error('another host'), { status: 421 }));
        return;
      }
      const file = FileAsked(folder, request);
      if (file !== null && await LeadsOut(realFolder, file)) {
        answerError(Object.assign(new Error('outside the folder'), { status: 404 }));
        return;
      }
      try {
        serveFiles(request, response, answerError);
      } catch (error) {
        // The library throws on a target it cannot read (an absolute URL without a path): that
        // request is bad, and the server carries on with the next.
        answerError(Object.assign(error, { status: 400 }));
      }
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, kHost, resolve);
  });
  hostsServed = HostsServed(server.address().port);
  return { server, address: `http://${kHost}:${server.address().port}/` };
}

// The port named by the environment, or null when it names none.
function PortFromEnvironment(value) {
  if (value === undefined || value === '') return kDefaultPort;
  if (!/^\d{1,5}$/.test(value)) return null;
  const port = Number(value);
  return port <= kHighestPort ? port : null;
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
  const port = PortFromEnvironment(process.env[kPortVariable]);
  if (port === null) {
    return `${kPortVariable} is '${process.env[kPortVariable]}': give a port number from 0 to ${kHighestPort}.`;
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
    const { address } = await ServePage(folder, port);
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
