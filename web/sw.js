// The page's service worker: it keeps one build of the page (this file names its files with
// their content hashes) in a cache of its own and serves it from there, online or not. A new
// build comes as a new sw.js: it is fetched in the background and each file is checked against
// its hash, so a half-deployed server fails the install instead of caching a mix; it takes over
// once no tab runs the old one (the next visit), and then deletes the old build's cache.
const VERSION = "@VERSION@";
const PRECACHE = @PRECACHE@;
const CACHE = "tenheap-" + VERSION;

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");

async function fetchChecked(name, hash) {
  // Asked again of the server: a file the page has just loaded costs a "not modified".
  const response = await fetch(name, { cache: "no-cache" });
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const body = await response.arrayBuffer();
  const got = hex(await crypto.subtle.digest("SHA-256", body)).slice(0, hash.length);
  if (got !== hash) throw new Error(`${name}: content ${got}, this build's is ${hash}`);
  const headers = { "Content-Type": response.headers.get("Content-Type") || "application/octet-stream" };
  return new Response(body, { headers });
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      const entries = Object.entries(PRECACHE);
      const responses = await Promise.all(entries.map(([name, hash]) => fetchChecked(name, hash)));
      await Promise.all(entries.map(([name], i) => cache.put(new URL(name, self.registration.scope).href, responses[i])));
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith("tenheap-") && name !== CACHE) await caches.delete(name);
      // The first visit's page runs from the network; its later loads are this build's.
      await self.clients.claim();
    })(),
  );
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  // The page with any query (?seed=N) is the one page.
  if (request.mode === "navigate" || name === "") name = "index.html";
  if (!(name in PRECACHE)) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      return (await cache.match(new URL(name, scope).href)) || fetch(request);
    })(),
  );
});
