// Keeps a site's files for offline use: after one visit the page starts and
// plays with the server gone.  `qvres site` writes the site's own copy of this
// file with one line before it,
//   self.quorvaneSite = {"version": "...", "files": ["index.html", ...]};
// the version naming the files' content, so that a new site at the same
// address is a new worker, whose install fetches the new files and whose
// activation drops the old ones.  The page registers it (page.js) when the
// page links a web manifest, as a site's index.html does.
//
// The site's files are answered from the cache first: they change only with
// the version.  Everything else (a show from ?show=, another folder) goes to
// the network as if there were no worker.
'use strict';

const site = self.quorvaneSite;
const scope = self.registration.scope;
// Caches are the origin's, shared by every site it serves: each name
// carries its site's scope, and only those of this scope are ever dropped.
const prefix = 'quorvane ' + scope + ' ';
const cacheName = prefix + site.version;
const kept = new Set(site.files.map((f) => new URL(f, scope).href));
const index = new URL('index.html', scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Past the browser's HTTP cache, which may hold the old site's files.
    await cache.addAll([...kept].map((url) => new Request(url, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  const key = url.href === scope ? index : url.href;
  if (!kept.has(key)) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    return (await cache.match(key)) || fetch(request);
  })());
});
