// Serves the built page (the folder that holds index.html, index.js, index.wasm and index.data)
// on 127.0.0.1. As a command: node web/serve.mjs [folder]; the port is CORVANE_WEB_PORT (8640
// when unset, 0 for any free one), and it prints the address to open.
// What is served and how (methods, ranges, lengths, paths that leave the folder, files that
// change underfoot) is the static-file library's; this file picks the folder, the address, the
// port and the headers the page needs.
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import finalhandler from 'finalhandler';
import serveStatic from 'serve-static';

const kHost = '127.0.0.1';
const kDefaultPort = 8640;
const kHighestPort = 65535;
const kPortVariable = 'CORVANE_WEB_PORT';

// Every answer: no guessing of types, and never a stale copy after a rebuild.
function SetCommonHeaders(response) {
  response.setHeader('X-Content-Type-Options', 'nosniff');
  response.setHeader('Cache-Control', 'no-store');
}

// The packed images have no registered type of their own.
function SetFileHeaders(response, path) {
  if (path.endsWith('.data')) response.setHeader('Content-Type', 'application/octet-stream');
}

// Starts serving `folder`; port 0 takes any free port. Resolves to the server and its address.
export async function ServePage(folder, port = 0) {
  const serveFiles = serveStatic(folder, {
    fallthrough: false,  // a method other than GET or HEAD gets 405, a missing file 404
    dotfiles: 'deny',
    redirect: false,
    cacheControl: false,
    setHeaders: SetFileHeaders,
  });
  const server = createServer((request, response) => {
    SetCommonHeaders(response);
    // Error answers carry their status line only, never a stack.
    const answerError = finalhandler(request, response, { env: 'production' });
    try {
      serveFiles(request, response, answerError);
    } catch (error) {
      // The library throws on a target it cannot read (an absolute URL without a path): that
      // request is bad, and the server carries on with the next.
      answerError(Object.assign(error, { status: 400 }));
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, kHost, resolve);
  });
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

async function Main() {
  const folder = process.argv[2] ?? join(fileURLToPath(new URL('..', import.meta.url)), 'build', 'web', 'page');
  const port = PortFromEnvironment(process.env[kPortVariable]);
  if (port === null) {
    return `${kPortVariable} is '${process.env[kPortVariable]}': give a port number from 0 to ${kHighestPort}.`;
  }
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
  const refusal = await Main();
  if (refusal !== null) {
    console.error(refusal);
    process.exitCode = 1;
  }
}
