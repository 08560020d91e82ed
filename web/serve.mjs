// Serves the built page (index.html and its script, WebAssembly and image data) on 127.0.0.1.
// As a command: node web/serve.mjs [folder] [port]; it prints the address to open.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { basename, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const kHost = '127.0.0.1';
// Only the page's own files are served, never the rest of the build folder.
const kContentTypes = {
  'index.html': 'text/html; charset=utf-8',
  'index.js': 'text/javascript; charset=utf-8',
  'index.wasm': 'application/wasm',
  'index.data': 'application/octet-stream',
};

function FileNameOf(url) {
  const path = new URL(url, `http://${kHost}`).pathname;
  return path === '/' ? 'index.html' : basename(path);
}

// Starts serving `folder`; port 0 takes any free port. Resolves to the server and its address.
export async function ServePage(folder, port = 0) {
  const server = createServer(async (request, response) => {
    const name = FileNameOf(request.url);
    const type = kContentTypes[name];
    const path = join(folder, name);
    if (type === undefined || !(await stat(path).catch(() => null))) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
      return;
    }
    response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    createReadStream(path).pipe(response);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, kHost, resolve);
  });
  return { server, address: `http://${kHost}:${server.address().port}/` };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] ?? join(fileURLToPath(new URL('..', import.meta.url)), 'build', 'web');
  const port = Number(process.argv[3] ?? 8640);
  const { address } = await ServePage(folder, port);
  console.log(`Corvane is served at ${address} (Ctrl-C stops it)`);
}
