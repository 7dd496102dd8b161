// SPDX-License-Identifier: MIT
// Deckguard's service worker: it keeps the game's own files (the page, the loader, the wasm, the packed data, the
// manifest and icons) in a cache, so once opened the game plays offline and starts from the cache. Only requests for
// this site's own files are answered; anything else goes to the network untouched. The build writes the version
// below and each file's SHA-256.
//
// The page registers this worker once the game has started, so its files are in the browser's HTTP cache by then:
// the install takes them from there (no second download on a first visit) and keeps each one only when its hash is
// this build's, fetching afresh any that is not. The first install takes over at once; a later version waits until
// the lobby's "New version: tap to update" (the page sends "update") or until every tab of the game has closed.
"use strict";
const version = "@DECKGUARD_VERSION@";
const cacheName = "deckguard-" + version;
const hashes = @DECKGUARD_HASHES@;

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

// This build's copy of a file: from the HTTP cache when it holds this build's bytes, else from the network.
async function thisBuilds(name) {
  for (const mode of ["force-cache", "reload"]) {
    const response = await fetch(name, { cache: mode });
    if (!response.ok) continue;
    const body = await response.arrayBuffer();
    if ((await sha256(body)) === hashes[name])
      return new Response(body, { status: 200, headers: { "Content-Type": response.headers.get("Content-Type") || "" } });
  }
  throw new Error(name + " on the server is not this build's");
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(cacheName);
      for (const name of Object.keys(hashes)) {
        const response = await thisBuilds(name);
        if (name === "index.html") await cache.put("./", response.clone());
        await cache.put(name, response);
      }
      if (!self.registration.active) await self.skipWaiting();
    })(),
  );
});

self.addEventListener("message", (event) => {
  if (event.data === "update") self.skipWaiting();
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
