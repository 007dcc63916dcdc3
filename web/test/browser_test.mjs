// The browser build in a real browser: headless Chromium at a phone's viewport (390 x 844,
// three pixels to a point, touch), driven over its DevTools protocol.
//   - every scenario of tests/scenarios through the page's test hook
//   - a touch tap on the title's Start reaches the stage
//   - a purchase, then a reload that still has it (the save kept in IndexedDB)
//   - a ranking send through fetch to the real ranking server on loopback (CORS)
//   - screenshots of stage one, the shop and a novel line in docs/screens/web-*.png
//   - figures: the first load to the title, the bytes before the title, fps and CPU on "Ame"
// Usage: node browser_test.mjs [--only NAME] [--figures FILE] [--fps-seconds S] [--renderer gpu|software]
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const site = path.join(root, "build-web/site");
const scenarios = path.join(root, "tests/scenarios");
const screens = path.join(root, "docs/screens");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const only = option("--only", "");
const figuresFile = option("--figures", "");
const fpsSeconds = Number(option("--fps-seconds", "20"));
const painter = option("--renderer", "");  // the fps run's painter: gpu (WebGL) or software

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".png": "image/png", ".ogg": "audio/ogg",
  ".wav": "audio/wav", ".ame": "text/plain; charset=utf-8",
};

// A static server as a host would be: the site, and the scenarios under /scenarios/.
// It counts what it sends, raw and as gzip would send it.
const served = [];
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    let file;
    if (url.pathname.startsWith("/scenarios/")) file = path.join(scenarios, path.basename(url.pathname));
    else file = path.join(site, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ""));
    if (file.endsWith(path.sep) || url.pathname === "/") file = path.join(file, "index.html");
    if (!file.startsWith(site) && !file.startsWith(scenarios)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      const type = types[path.extname(file)] || "application/octet-stream";
      res.writeHead(200, { "Content-Type": type, "Cache-Control": "no-cache" });
      res.end(body);
      served.push({ path: url.pathname, bytes: body.length, at: performance.now(), file });
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// User and system CPU seconds of a process and all its descendants (Linux /proc).
function treeCpuSeconds(pid) {
  const tick = 100;  // USER_HZ on Linux
  const children = new Map();
  const cpu = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(name)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${name}/stat`, "utf8"); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const ppid = Number(fields[1]);
    cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / tick);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  let total = 0;
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    total += cpu.get(p) || 0;
    todo.push(...(children.get(p) || []));
  }
  return total;
}

// The same, split by Chromium's process kinds (browser, renderer, gpu-process, utility...).
function cpuByKind(pid) {
  const out = {};
  const walk = (p) => {
    let kind = "browser";
    try {
      const cmd = fs.readFileSync(`/proc/${p}/cmdline`, "utf8");
      const m = cmd.match(/--type=([a-z-]+)/);
      if (m) kind = m[1];
    } catch { return; }
    let own = 0;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      own = (Number(f[11]) + Number(f[12])) / 100;
    } catch {}
    out[kind] = (out[kind] || 0) + own;
    for (const c of childrenOf(p)) walk(c);
  };
  walk(pid);
  return out;
}
function childrenOf(pid) {
  const kids = [];
  for (const name of fs.readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid) kids.push(Number(name));
    } catch {}
  }
  return kids;
}

const gzipCache = new Map();
function gzipBytes(file) {
  if (!gzipCache.has(file)) gzipCache.set(file, zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length);
  return gzipCache.get(file);
}

const chromiumArgs = [
  "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
  "--disable-default-apps", "--disable-extensions", "--disable-sync", "--no-first-run",
  "--disable-component-update", "--mute-audio", "--disable-dev-shm-usage",
];
if (process.getuid && process.getuid() === 0) chromiumArgs.push("--no-sandbox");
// More switches for one run, e.g. AME_CHROMIUM_ARGS=--disable-gpu-compositing to compare.
for (const a of (process.env.AME_CHROMIUM_ARGS || "").split(" ")) if (a) chromiumArgs.push(a);

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}

async function newPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(phone);
  const log = [];
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => log.push("pageerror: " + e.message));
  return { context, page, log };
}

async function scriptResult(page, timeoutMs) {
  await page.waitForFunction(() => {
    const el = document.getElementById("ame-script-result");
    return el && el.textContent.startsWith("ame-script:");
  }, { timeout: timeoutMs, polling: 250 });
  return page.$eval("#ame-script-result", (el) => el.textContent);
}

async function runScript(page, base, name, { fresh = true, seed = 3, fill = false } = {}) {
  const url = `${base}/index.html?script=/scenarios/${name}&seed=${seed}${fresh ? "&fresh=1" : ""}${fill ? "&size=page" : ""}`;
  await page.goto(url, { waitUntil: "load" });
  return scriptResult(page, 280000);
}

const hideResult = (page) => page.$eval("#ame-script-result", (el) => { el.style.display = "none"; });
const screenName = (page) => page.evaluate(() => {
  const p = Module._ame_web_screen(); const s = UTF8ToString(p); Module._free(p); return s;
});
const boxOf = (page, name) => page.evaluate((n) => {
  const p = Module.ccall("ame_web_box", "number", ["string"], [n]);
  const s = UTF8ToString(p); Module._free(p);
  return s ? s.split(" ").map(Number) : null;
}, name);
async function waitScreen(page, name, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const s = await screenName(page).catch(() => "");
    if (s === name) return true;
    if (Date.now() > end) return false;
    await new Promise((r) => setTimeout(r, 100));
  }
}
const flushIdle = (page, atLeast) => page.waitForFunction(
  (n) => Module.ameSavesFlushed >= n && !Module.ameFlushBusy(), { timeout: 20000, polling: 50 }, atLeast);

// Scripts the browser test needs beyond the scenarios; written beside them at run time.
const helperScripts = {
  "web-purchase.ame": `expect screen Title
store set NowShizuku float 3000
tap Start
frames 2
expect screen Ame
tap ShopOpen
tap Shop/Botoru1
frames 1
expect store Botoru 2500
`,
  "web-after-reload.ame": `expect store Botoru 2500
`,
  "web-purchase-more.ame": `expect screen Title
store set NowShizuku float 3000
tap Start
frames 2
expect screen Ame
tap ShopOpen
tap Shop/Botoru1
frames 1
tap Shop/ByoShizuku1
frames 1
expect store ByoShizuku 1
`,
  "web-after-reload-more.ame": `expect store ByoShizuku 1
`,
  "web-ranking.ame": `expect screen Title
tap Start
frames 2
expect screen Ame
expect store zikan absent
tap-handler SaveBtn
settle
expect store zikan present
`,
  "web-shop.ame": `store set NowShizuku float 3000
tap Start
frames 2
expect screen Ame
settle
wait 1
tap ShopOpen
frames 30
`,
};

// The desktop build's ranking server on a free loopback port, with a fresh database, the
// page's key, and the page's origin as the only one it lets in.
async function startRankingServer(pageBase) {
  const binary = path.join(root, "build/server/ame-ranking-server");
  if (!fs.existsSync(binary)) throw new Error("no ranking server: build the desktop build first");
  const { spawn } = await import("node:child_process");
  const net = await import("node:net");
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const p = probe.address().port;
      probe.close(() => resolve(p));
    });
  });
  const dir = fs.mkdtempSync("/tmp/ame-web-ranking-");
  const key = "ame-local-ranking-key";  // the page's built-in key, as the desktop's default
  let output = "";
  const child = spawn(binary, ["--port", String(port), "--db", path.join(dir, "ranking.db"), "--allow-origin", pageBase],
    { env: { ...process.env, AME_RANKING_KEY: key }, stdio: ["ignore", "pipe", "pipe"] });
  child.stdout.on("data", (d) => { output += d; });
  child.stderr.on("data", (d) => { output += d; });
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; ++i) {
    const up = await fetch(`${url}/`).then(() => true).catch(() => false);
    if (up) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  return {
    url, key, log: () => output,
    stop: () => { child.kill("SIGTERM"); fs.rmSync(dir, { recursive: true, force: true }); },
  };
}

async function main() {
  if (!fs.existsSync(path.join(site, "index.html"))) throw new Error("no site: run tools/web.sh build");
  for (const [name, text] of Object.entries(helperScripts)) fs.writeFileSync(path.join("/tmp", name), text);
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true, args: chromiumArgs, protocolTimeout: 300000,
  });
  // The helper scripts are served from /tmp under /scenarios/ too.
  const origReadable = (n) => fs.existsSync(path.join(scenarios, n)) ? path.join(scenarios, n) : path.join("/tmp", n);
  server.removeAllListeners("request");
  server.on("request", (req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname.startsWith("/scenarios/")) {
      fs.readFile(origReadable(path.basename(url.pathname)), (err, body) => {
        if (err) { res.writeHead(404); res.end(); return; }
        res.writeHead(200, { "Content-Type": types[".ame"], "Cache-Control": "no-cache" }); res.end(body);
      });
      return;
    }
    let rel = path.normalize(decodeURIComponent(url.pathname));
    if (rel.endsWith("/")) rel += "index.html";
    const file = path.join(site, rel);
    if (!file.startsWith(site)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
      res.end(body);
      served.push({ path: url.pathname, bytes: body.length, at: performance.now(), file });
    });
  });
  const figures = {};
  try {
    // 1. The first load: from navigation to the title's first frame, and what it fetched.
    if (!only || only === "load") {
      const { context, page, log } = await newPage(browser);
      served.length = 0;
      const t0 = performance.now();
      await page.goto(`${base}/index.html?fresh=1`, { waitUntil: "load" });
      await page.waitForFunction(() => window.ameFirstFrameAt !== undefined, { timeout: 60000, polling: 20 });
      const onTitle = await waitScreen(page, "Title");
      const startedAt = await page.evaluate(() => window.ameFirstFrameAt);
      const navStart = await page.evaluate(() => performance.timeOrigin);
      const loadMs = startedAt;  // performance.now() in the page counts from navigation
      const seen = new Set();
      const before = served.filter((s) => !s.path.startsWith("/media/") && !seen.has(s.path) && seen.add(s.path));
      const raw = before.reduce((a, s) => a + s.bytes, 0);
      const gz = before.reduce((a, s) => a + gzipBytes(s.file), 0);
      figures.firstLoadMs = Math.round(loadMs);
      figures.bytesBeforeTitle = raw;
      figures.gzipBytesBeforeTitle = gz;
      figures.filesBeforeTitle = before.map((s) => s.path);
      check(onTitle, `first load reaches the title (${Math.round(loadMs)} ms, ${(gz / 1e6).toFixed(2)} MB gzip, ${(raw / 1e6).toFixed(2)} MB raw; host ${Math.round(performance.now() - t0)} ms)`);
      // A figure, not a check: time depends on the machine (docs/performance.md).
      console.log(`figure: first load to the title's first frame ${Math.round(loadMs)} ms (target under 2000 ms)`);
      check(gz < 8e6, "bytes before the title under 8 MB compressed");
      void navStart;

      // 2. A touch tap on Start reaches the stage.
      await new Promise((r) => setTimeout(r, 500));
      const box = await boxOf(page, "Start");
      check(box !== null, "the title shows Start");
      if (box) {
        await page.touchscreen.tap(box[0] + box[2] / 2, box[1] + box[3] / 2);
        const reached = await waitScreen(page, "Ame", 15000);
        check(reached, `a touch tap on Start (at ${Math.round(box[0] + box[2] / 2)}, ${Math.round(box[1] + box[3] / 2)}) reaches "Ame"`);
        const audio = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none");
        check(audio === "running", `sound runs after the first tap (audio context ${audio})`);
        if (reached) {
          await new Promise((r) => setTimeout(r, 2500));
          await page.screenshot({ path: path.join(screens, "web-stage1.png") });
          const music = served.filter((s) => s.path.startsWith("/media/")).map((s) => s.path);
          check(music.length > 0, `music fetched when the track starts (${music.join(", ") || "none"})`);
        }
      }
      // The ranking key goes only to https or loopback (the desktop client's table of cases).
      const endpoints = [
        ["https://ranking.example.com", 1], ["https://ranking.example.com:8443/api/", 1],
        ["http://127.0.0.1:8787", 1], ["http://127.3.4.5", 1], ["http://localhost:8787", 1],
        ["http://LOCALHOST", 1], ["http://[::1]:8787", 1], ["http://ranking.example.com", 0],
        ["http://127.0.0.1.example.com", 0], ["http://10.0.0.1:8787", 0], ["http://[::2]", 0],
        ["ftp://127.0.0.1", 0], ["file:///tmp/x", 0], ["https://user:pw@ranking.example.com", 0],
        ["https://ranking.example.com/?a=1", 0], ["https://ranking.example.com/#top", 0], ["", 0],
        ["127.0.0.1:8787", 0], ["http://ranking.example.com?x=1", 0],
      ];
      const wrong = await page.evaluate((cases) => cases.filter(([e, want]) =>
        Module.ccall("ame_web_endpoint_allowed", "number", ["string"], [e]) !== want).map(([e]) => e), endpoints);
      check(wrong.length === 0, `ranking endpoints judged as on the desktop${wrong.length ? ": wrong for " + wrong.join(", ") : ""}`);

      // A tab sent to the background pauses the frames and the sound; back, both go on.
      const other = await context.newPage();
      await other.bringToFront();
      await new Promise((r) => setTimeout(r, 800));
      const hiddenState = await page.evaluate(() => ({ hidden: document.hidden, frames: Module._ame_web_frames(),
        audio: Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none" }));
      await new Promise((r) => setTimeout(r, 1000));
      const stillHidden = await page.evaluate(() => Module._ame_web_frames());
      check(hiddenState.hidden && stillHidden === hiddenState.frames && hiddenState.audio === "suspended",
        `a background tab pauses the game (hidden ${hiddenState.hidden}, ${stillHidden - hiddenState.frames} frames in 1 s, sound ${hiddenState.audio})`);
      await page.bringToFront();
      await other.close();
      await new Promise((r) => setTimeout(r, 1000));
      const back = await page.evaluate(() => ({ frames: Module._ame_web_frames(),
        audio: Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none" }));
      check(back.frames > stillHidden && back.audio === "running",
        `back in front it goes on (${back.frames - stillHidden} frames, sound ${back.audio})`);

      // 3. Installed and offline: the service worker keeps the site; a reload with no
      // network starts the game again, with the save it had.
      const manifest = await page.evaluate(async () => (await fetch("manifest.webmanifest")).json());
      check(manifest.display && manifest.icons && manifest.icons.length > 0, "the page has a web app manifest with icons");
      const controlled = await page.evaluate(async () => {
        const reg = await navigator.serviceWorker.ready;
        return !!reg.active;
      });
      check(controlled, "the service worker is active");
      await page.setOfflineMode(true);
      const servedBefore = served.length;
      await page.goto(`${base}/index.html`, { waitUntil: "load" }).catch(() => {});
      const offline = await page.waitForFunction(() => window.ameStartedAt !== undefined, { timeout: 30000 })
        .then(() => true, () => false);
      check(offline && served.length === servedBefore,
        `with no network the page starts the game from its offline copy (${served.length - servedBefore} requests reached the server)`);
      await page.setOfflineMode(false);
      if (log.some((l) => l.startsWith("pageerror"))) console.log(log.join("\n"));
      await context.close();
    }

    // 3. A purchase, then a reload that still has it.
    if (!only || only === "reload") {
      const { context, page, log } = await newPage(browser);
      const bought = await runScript(page, base, "web-purchase.ame");
      check(bought === "ame-script: pass", `purchase through the hook: ${bought}`);
      await flushIdle(page, 1).catch(() => {});
      const kept = await runScript(page, base, "web-after-reload.ame", { fresh: false });
      check(kept === "ame-script: pass", `the purchase is there after a reload: ${kept}`);
      if (kept !== "ame-script: pass") console.log(log.join("\n"));
      // Reloaded at once, without waiting for the flush: the page's own flush still lands.
      const again = await runScript(page, base, "web-purchase-more.ame");
      check(again === "ame-script: pass", `second purchase: ${again}`);
      const keptAtOnce = await runScript(page, base, "web-after-reload-more.ame", { fresh: false });
      check(keptAtOnce === "ame-script: pass", `a reload right after the purchase still has it: ${keptAtOnce}`);
      // A broken save file in IndexedDB is set aside, and the game starts on a fresh store.
      await page.evaluate(() => {
        FS.writeFile("/save/progress.db", "this is not a database, it only looks like one".repeat(100));
        for (const f of FS.readdir("/save")) if (f.startsWith("progress.db-")) FS.unlink("/save/" + f);
        Module.ameFlushSaves();
      });
      await flushIdle(page, 1).catch(() => {});
      await page.goto(`${base}/index.html`, { waitUntil: "load" });
      await waitScreen(page, "Title", 30000);
      const files = await page.evaluate(() => FS.readdir("/save"));
      check(files.some((f) => f.startsWith("progress.db.broken-")) && files.includes("progress.db"),
        `a broken save file is set aside and a fresh one made (${files.filter((f) => !f.startsWith(".")).join(", ")})`);
      await context.close();
    }

    // 4. Screenshots of the shop and a novel line, drawn at the phone's size.
    if (!only || only === "screens") {
      const { context, page } = await newPage(browser);
      const shop = await runScript(page, base, "web-shop.ame", { fill: true });
      check(shop === "ame-script: pass", `shop for the screenshot: ${shop}`);
      await hideResult(page);
      await page.screenshot({ path: path.join(screens, "web-shop.png") });
      await context.close();
      const novel = await newPage(browser);
      const text = fs.readFileSync(path.join(scenarios, "story_episode1.ame"), "utf8").split("\n");
      // The episode scenario up to its first spoken line, which then reveals for a while.
      const cut = text.findIndex((l) => /^expect text AllText\/qLabel "「/.test(l));
      if (cut < 0) throw new Error("story_episode1.ame has no spoken line to stop at");
      fs.writeFileSync("/tmp/web-novel.ame", text.slice(0, cut + 1).join("\n") + "\nwait 1.5\n");
      const line = await runScript(novel.page, base, "web-novel.ame", { fill: true });
      check(line === "ame-script: pass", `novel line for the screenshot: ${line}`);
      await hideResult(novel.page);
      await novel.page.screenshot({ path: path.join(screens, "web-novel.png") });
      await novel.context.close();
    }

    // 5. The ranking through the browser's fetch: the real server on loopback, allowing only
    // this page's origin, answers the preflight and the create; the record is on its board.
    if (!only || only === "ranking") {
      const ranking = await startRankingServer(base);
      try {
        const { context, page, log } = await newPage(browser);
        const url = `${base}/index.html?script=/scenarios/web-ranking.ame&seed=3&fresh=1&ranking=${encodeURIComponent(ranking.url)}`;
        await page.goto(url, { waitUntil: "load" });
        const sent = await scriptResult(page, 60000).catch((e) => "timeout: " + e.message);
        check(sent === "ame-script: pass", `a ranking send through fetch gets a record id: ${sent}`);
        if (sent !== "ame-script: pass") console.log(log.slice(-20).join("\n"));
        const board = await fetch(`${ranking.url}/classes/Zikan?limit=10`, { headers: { "X-Ame-Application-Key": ranking.key } })
          .then((r) => r.json()).catch((e) => ({ error: String(e) }));
        const rows = Array.isArray(board.results) ? board.results.length : -1;
        check(rows === 1, `the server has the page's record on its board (${rows} rows${ranking.log() ? "; server: " + ranking.log().trim().split("\n").pop() : ""})`);
        await context.close();
      } finally {
        ranking.stop();
      }
    }

    // 6. Every scenario through the test hook.
    const names = fs.readdirSync(scenarios).filter((n) => n.endsWith(".ame")).sort();
    for (const name of names) {
      if (only && only !== "scenarios" && only !== name) continue;
      const { context, page, log } = await newPage(browser);
      const t = performance.now();
      const result = await runScript(page, base, name).catch((e) => "timeout: " + e.message);
      check(result === "ame-script: pass", `scenario ${name}: ${result} (${((performance.now() - t) / 1000).toFixed(1)} s)`);
      if (result !== "ame-script: pass") console.log(log.slice(-20).join("\n"));
      await context.close();
    }

    // 7. Frames per second on "Ame" with the heavy rain (seed 1 draws it, as on the desktop),
    // with the CPU of every Chromium process, and the desktop game's beside it.
    if (only === "fps") {
      const { context, page } = await newPage(browser);
      await page.goto(`${base}/index.html?fresh=1&seed=1${painter ? "&renderer=" + painter : ""}`, { waitUntil: "load" });
      await waitScreen(page, "Title", 60000);
      await new Promise((r) => setTimeout(r, 300));
      const box = await boxOf(page, "Start");
      await page.touchscreen.tap(box[0] + box[2] / 2, box[1] + box[3] / 2);
      check(await waitScreen(page, "Ame", 20000), "fps run reaches Ame");
      await new Promise((r) => setTimeout(r, 2000));
      const heavy = (await boxOf(page, "Ame2")) !== null;
      const frames0 = await page.evaluate(() => Module._ame_web_frames());
      const ms0 = await page.evaluate(() => Module._ame_web_frame_ms_total());
      const kinds0 = cpuByKind(browser.process().pid);
      const cpu0 = treeCpuSeconds(browser.process().pid);
      const t0 = performance.now();
      await new Promise((r) => setTimeout(r, fpsSeconds * 1000));
      const frames1 = await page.evaluate(() => Module._ame_web_frames());
      const ms1 = await page.evaluate(() => Module._ame_web_frame_ms_total());
      const kinds1 = cpuByKind(browser.process().pid);
      const cpu1 = treeCpuSeconds(browser.process().pid);
      figures.gameFrameMs = (ms1 - ms0) / Math.max(1, frames1 - frames0);
      figures.cpuByProcess = Object.fromEntries(Object.keys(kinds1).map((k) => [k, +(kinds1[k] - (kinds0[k] || 0)).toFixed(2)]));
      console.log(`the game's own frame: ${figures.gameFrameMs.toFixed(2)} ms; CPU by process: ${JSON.stringify(figures.cpuByProcess)}`);
      const secs = (performance.now() - t0) / 1000;
      figures.fps = (frames1 - frames0) / secs;
      figures.pageCpuSeconds = cpu1 - cpu0;
      figures.fpsSeconds = secs;
      figures.rain = heavy ? "heavy" : "light";
      check(heavy, "seed 1 draws the heavy rain in the page");
      console.log(`figure: fps on Ame with the ${figures.rain} rain: ${figures.fps.toFixed(1)} (Chromium CPU ${figures.pageCpuSeconds.toFixed(2)} s in ${secs.toFixed(1)} s)`);
      await context.close();
      const desktop = path.join(root, "build/ame");
      if (fs.existsSync(desktop)) {
        const { execFileSync } = await import("node:child_process");
        const save = fs.mkdtempSync("/tmp/ame-fps-");
        const out = execFileSync("xvfb-run", ["-a", desktop, "--seed", "1", "--data-dir", save, "--measure-startup",
          "--quit-after", String(fpsSeconds)], { encoding: "utf8", env: { ...process.env, SDL_AUDIODRIVER: "dummy" } });
        const m = out.match(/ame-measure on-ame seconds=([0-9.]+) cpu=([0-9.]+) frames=([0-9]+) rain=([a-z]+)/);
        if (m) {
          figures.desktop = { seconds: Number(m[1]), cpu: Number(m[2]), frames: Number(m[3]), rain: m[4],
                              fps: Number(m[3]) / Number(m[1]) };
          console.log(`desktop game beside it: ${figures.desktop.fps.toFixed(1)} fps, CPU ${m[2]} s in ${m[1]} s, ${m[4]} rain`);
        }
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  if (figuresFile) fs.writeFileSync(figuresFile, JSON.stringify(figures, null, 2) + "\n");
  console.log(failures === 0 ? "browser test: all passed" : `browser test: ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => { console.error(e); process.exit(1); });
