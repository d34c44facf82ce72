// Serves the built page (out/web) on this machine only, with the headers a
// static host should send (read from the page's _headers file).
//   node web/serve.mjs [DIR] [--port N]
// The tests and the benchmark start it in-process: startServer({dir, port}).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.model': 'application/octet-stream',
};

// The headers the page asks for in its _headers file ("/*" and indented
// "Name: value" lines).
function pageHeaders(dir) {
  const headers = {};
  const file = path.join(dir, '_headers');
  if (!fs.existsSync(file)) return headers;
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = /^\s+([A-Za-z-]+):\s*(.*)$/.exec(line);
    if (m) headers[m[1]] = m[2];
  }
  return headers;
}

// Starts serving `dir` on 127.0.0.1 (port 0: any free port). Resolves to
// {url, port, close()}; `onRequest(url)` hears of each request.
export function startServer({dir, port = 0, onRequest = () => {}}) {
  const root = path.resolve(dir);
  const headers = pageHeaders(root);
  const server = http.createServer((request, response) => {
    onRequest(request.url);
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    const inside = file.startsWith(root + path.sep);
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, {Allow: 'GET, HEAD'}).end();
      return;
    }
    if (!inside || path.basename(file).startsWith('_') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    const stat = fs.statSync(file);
    // The browser may keep a file but asks each time whether it changed.
    const tag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const kept = {...headers, 'Cache-Control': 'no-cache', ETag: tag};
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, kept).end();
      return;
    }
    response.writeHead(200, {
      ...kept,
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Content-Length': stat.size,
    });
    if (request.method === 'HEAD') response.end();
    else fs.createReadStream(file).pipe(response);
  });
  // Connections the browser keeps open must not hold a closing server up.
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const actual = server.address().port;
      resolve({
        url: `http://127.0.0.1:${actual}/`,
        port: actual,
        close: () => new Promise((done) => {
          server.close(() => done());
          for (const socket of sockets) socket.destroy();
        }),
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let dir = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'out', 'web');
  let port = 8016;
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--port') port = Number(args[++i]);
    else dir = args[i];
  }
  const server = await startServer({dir, port});
  console.log(`Serving ${path.resolve(dir)} at ${server.url} (this machine only). Ctrl+C stops it.`);
}
