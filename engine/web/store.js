// The save folder (/save: progress.db and analytics.jsonl) kept in the browser's IndexedDB through the file system
// layer (IDBFS). Before the game starts, the folder is loaded from there; each save asks for a copy back, batched by
// DeckguardSyncBatcher (one in flight, at most one a second while saves go on), and a hidden or closing tab copies
// at once. Part of deckguard.js (--pre-js, after SyncBatcher.js).
//
// The folder also keeps the last few runs' recordings (/save/recordings, app/web/main.cpp), copied with the saves.
//
// What a killed browser can lose: the saves after the last copy began, at most about a second of them.
// Module.storeKept is false when the browser has no IndexedDB for the page (some private modes) or it could not be
// read: the game then plays on from memory and never copies over what the storage may still hold.
(function () {
  var folder = "/save", gapMs = 1000;
  Module["storeKept"] = false;
  Module["preRun"] = [].concat(Module["preRun"] || []);
  Module["preRun"].push(function () {
    // A replay (?replay=) never reads or writes the player's progress: it has a store of its own.
    if (Module["replaying"]) return;
    FS.mkdir(folder);
    var hasStorage = false;
    try {
      hasStorage = typeof indexedDB !== "undefined" && indexedDB !== null;
    } catch (e) {
      hasStorage = false;  // a browser that refuses the page its storage may throw on the very name
    }
    if (!hasStorage) {
      console.warn("deckguard: no IndexedDB here: progress lasts until the page closes");
      return;
    }
    FS.mount(IDBFS, {}, folder);
    addRunDependency("deckguard-saves");
    FS.syncfs(true, function (error) {
      if (error) {
        console.warn("deckguard: the saved progress could not be read from browser storage: " + error);
      } else {
        Module["storeKept"] = true;
        var batcher = DeckguardSyncBatcher(function (done) { FS.syncfs(false, done); }, {
          now: function () { return performance.now(); },
          later: function (fn, ms) { return setTimeout(fn, ms); },
          cancel: function (handle) { clearTimeout(handle); },
        }, gapMs);
        Module["storeWritten"] = batcher.written;
        Module["storeFlush"] = batcher.flush;
        Module["storeState"] = batcher.state;
      }
      removeRunDependency("deckguard-saves");
    });
  });
})();
