// A static file server for the site: plain HTTP on the loopback address,
// only files inside the folder, nothing else.  The site needs no special
// header; any server would do, this one is ours so that the web command and
// the tests need nothing more than node.
//   node scripts/web_serve.mjs FOLDER [PORT]     (PORT 0: a free one)
// Prints the address it serves on.  As a module: serve(folder, port) gives
// the listening server.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

export function serve(folder, port = 0) {
  const top = resolve(folder);
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(join(top, path));
    let stat = null;
    if (file.startsWith(top + sep)) {
      try {
        stat = statSync(file);
      } catch {
        stat = null;
      }
    }
    if (!stat || !stat.isFile() || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(stat ? 405 : 404, { 'Content-Type': 'text/plain' }).end(stat ? 'not allowed\n' : 'not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Content-Length': stat.size,
      'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD') response.end();
    else createReadStream(file).pipe(response);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port = '8080'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node scripts/web_serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, Number(port)).then((server) => {
    console.log(`serving ${resolve(folder)} on http://localhost:${server.address().port}/ (Ctrl+C stops)`);
  }, (e) => {
    console.error(`web_serve: ${e.message}`);
    process.exit(1);
  });
}
