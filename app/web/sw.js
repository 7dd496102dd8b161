// Deckguard's service worker: it keeps the game's own files (the page, the loader, the wasm, the packed data, the
// manifest and icons) in a cache, so once opened the game plays offline and starts from the cache. Only requests for
// this site's own files are answered; anything else goes to the network untouched. The build writes the version
// below from the files' hashes, so a new build installs a fresh cache and the old one is removed.
"use strict";
const version = "@DECKGUARD_VERSION@";
const cacheName = "deckguard-" + version;
const files = [
  "./",
  "index.html",
  "deckguard.js",
  "deckguard.wasm",
  "deckguard.data",
  "manifest.webmanifest",
  "icon-192.png",
  "icon-512.png",
  "apple-touch-icon.png",
];

self.addEventListener("install", (event) => {
  // Fetched afresh (past the browser's HTTP cache), so the cache holds exactly this build.
  event.waitUntil(
    caches
      .open(cacheName)
      .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: "reload" }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("deckguard-") && n !== cacheName).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // The page under any address of the site (?seed=3 and the like) is the one cached page.
  const key = request.mode === "navigate" ? "index.html" : request;
  event.respondWith(
    caches.open(cacheName).then((cache) =>
      cache.match(key, { ignoreSearch: request.mode === "navigate" }).then((hit) => hit || fetch(request)),
    ),
  );
});
