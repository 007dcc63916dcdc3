// The offline copy of the site: the page, the game and its packed data are kept at
// install; music and sounds fetched later are kept as they are first played.
const VERSION = "@AME_SITE_VERSION@";
const CACHE = "ame-" + VERSION;
const CORE = ["./", "index.html", "ame.js", "ame.wasm", "ame.data", "manifest.webmanifest", "icon.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("ame-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  // Only the site itself; ranking sends and other hosts go to the network as they are.
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  const key = url.pathname.endsWith("/") ? new Request(url.origin + url.pathname) : new Request(url.origin + url.pathname);
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(key);
    if (kept) return kept;
    const answer = await fetch(request);
    if (answer.ok && url.pathname.includes("/media/")) cache.put(key, answer.clone());
    return answer;
  }));
});
