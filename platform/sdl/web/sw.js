// Keeps Paint Kettle's few files on the device after the first visit, so that it starts without
// a network. The build puts the site's version in the cache's name: a new version fills a new
// cache and removes the old one.
"use strict";
const CACHE = "paint-kettle-@VERSION@";
const FILES = ["./", "index.html", "paint-kettle.js", "paint-kettle.wasm",
               "manifest.webmanifest", "icon-32.png", "icon-192.png", "icon-512.png"];

self.addEventListener("install", event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", event => {
  event.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith("paint-kettle-") && k !== CACHE)
                                  .map(k => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The kept copy first; the network only for what is not kept.
self.addEventListener("fetch", event => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE)
    .then(cache => cache.match(event.request, { ignoreSearch: true }))
    .then(kept => kept || fetch(event.request)));
});
