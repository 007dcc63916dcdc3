// SDL 2.26's audio calls its mixing callback through this runtime helper; emscripten 3.1.6
// leaves it out of the build, so the page gives it from the function table.
var dynCall = function (sig, ptr, args) {
  return wasmTable.get(ptr).apply(null, args || []);
};

// SDL 2.26's audio asks the runtime for this helper, which emscripten 3.1.6 does not have:
// it resumes the audio context at the page's first gesture.
var autoResumeAudioContext = function (ctx) {
  const resume = function () {
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume();
  };
  for (const type of ["pointerdown", "touchend", "keydown", "mousedown"])
    addEventListener(type, resume, { capture: true, passive: true });
};

// Runs inside the game's module before main: the save folder in IndexedDB, the test
// hook's script, sound unlocked by the first tap, and the flush of every save.
(function () {
  const params = new URLSearchParams(location.search);

  function removeTree(path) {
    for (const name of FS.readdir(path)) {
      if (name === "." || name === "..") continue;
      const child = path + "/" + name;
      if (FS.isDir(FS.stat(child).mode)) { removeTree(child); FS.rmdir(child); }
      else FS.unlink(child);
    }
  }

  Module.ameSavesFlushed = 0;
  let flushing = false, again = false;
  Module.ameFlushBusy = function () { return flushing || again; };
  // One flush at a time; saves made during it are carried by the next one.
  Module.ameFlushSaves = function () {
    if (flushing) { again = true; return; }
    flushing = true;
    FS.syncfs(false, function (err) {
      flushing = false;
      if (err) console.warn("ame: saves could not be written to IndexedDB: " + err);
      else Module.ameSavesFlushed++;
      if (again) { again = false; Module.ameFlushSaves(); }
    });
  };

  Module.ameMountSaves = function () {
    FS.mkdir("/save");
    FS.mount(IDBFS, {}, "/save");
    FS.syncfs(true, async function (err) {
      if (err) console.warn("ame: saves could not be read from IndexedDB: " + err);
      try {
        if (params.get("fresh") === "1") removeTree("/save");
        const script = params.get("script");
        if (script) {
          const answer = await fetch(script, { cache: "no-store" });
          if (!answer.ok) throw new Error("script " + script + ": HTTP " + answer.status);
          try { FS.mkdir("/tmp"); } catch (e) {}
          FS.writeFile("/tmp/ame-script.ame", new Uint8Array(await answer.arrayBuffer()));
          // A script plays in game time, faster than any download: its sounds are all in first.
          const list = await (await fetch("media/index.json")).json();
          await Promise.all(list.map(async function (rel) {
            const data = new Uint8Array(await (await fetch("media/" + rel)).arrayBuffer());
            const dir = "/data/" + rel.substring(0, rel.lastIndexOf("/"));
            FS.mkdirTree(dir);
            FS.writeFile("/data/" + rel, data);
          }));
        }
      } catch (e) {
        const line = "ame-script: fail: 0: " + e.message;
        console.log(line);
        const el = document.getElementById("ame-script-result");
        if (el) el.textContent = line;
        return;
      }
      try {
        Module._ame_web_start();
      } catch (e) {
        console.error("ame: the game stopped at start: " + (typeof e === "number" ? "C++ exception " + e : e) +
                      (e && e.stack ? "\n" + e.stack : ""));
        if (Module.ameFailed) Module.ameFailed();
      }
    });
  };

  // Browsers let a page make sound only after a gesture: the first tap resumes it.
  function unlockAudio() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume();
  }
  for (const type of ["pointerdown", "touchend", "keydown"])
    addEventListener(type, unlockAudio, { capture: true, passive: true });
  // A closing tab still hands the last save to IndexedDB.
  addEventListener("pagehide", function () { if (Module.ameFlushSaves) Module.ameFlushSaves(); });
})();
