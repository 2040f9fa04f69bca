// Keeps every file of the page, so that after one visit the game starts
// and plays without a network. The build writes the list of files and a
// version made from their contents; a new version copies them anew and
// drops the older copies. Each request is answered from the copy, else from
// the network (a page address with settings in its query is index.html).
"use strict";

const version = "@VERSION@";
const files = @FILES@;
const prefix = "quenby-cruise-";
const cacheName = prefix + version;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(prefix) && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
