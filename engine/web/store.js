// SPDX-License-Identifier: MIT
// The save folder (/save: progress.db and analytics.jsonl) kept in the browser's IndexedDB through the file system
// layer (IDBFS). Before the game starts, the folder is loaded from there; each save asks for a copy back, batched by
// DeckguardSyncBatcher (one in flight, at most one a second while saves go on), and a hidden or closing tab copies
// at once. Part of deckguard.js (--pre-js, after SyncBatcher.js).
//
// The folder also keeps the last few runs' recordings (/save/recordings, app/web/main.cpp), copied with the saves.
//
// What a killed browser can lose: the saves after the last copy began, at most about a second of them.
// Module.storeKept is false when the browser has no IndexedDB for the page (some private modes), it could not be
// read, or it did not answer within loadTimeoutMs: the game then plays on from memory and never copies over what
// the storage may still hold. Module.storeFailing() is true while copies fail (a full disk, storage taken away);
// the lobby says "progress is not being saved" for as long as either holds.
// After the first won battle the page asks the browser to keep the storage for good (navigator.storage.persist).
//
// One tab of a site writes its saves at a time, as one copy of the game on the desktop: a second tab shows a notice
// in place of the game and starts only once the first has gone (a Web Lock where the browser has them, else a roll
// call on a BroadcastChannel, which the tab that plays always answers).
(function () {
  var folder = "/save", gapMs = 1000, loadTimeoutMs = 8000, name = "deckguard-saves";
  var notice = "Deckguard is open in another tab. Close that tab to play here.";
  Module["storeKept"] = false;
  Module["storeFailing"] = function () {
    return Module["storeState"] ? Module["storeState"]().failing : false;
  };
  var askedToPersist = false;
  Module["storeBattleWon"] = function () {
    if (askedToPersist || !Module["storeKept"]) return;
    askedToPersist = true;
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(function (granted) {
      // Refused, the storage is still kept, only the browser may clear it when the disk runs short.
      if (!granted && Module["printErr"]) Module["printErr"]("INFO the browser keeps the progress as best effort (it refused to keep it for good)");
    }, function () {});
  };
  Module["preRun"] = [].concat(Module["preRun"] || []);

  function oneTab(play) {
    var channel = typeof BroadcastChannel === "undefined" ? null : new BroadcastChannel(name);
    var playing = false, waiting = false;
    function start() {
      if (playing) return;
      playing = true;
      if (waiting && Module["showNotice"]) Module["showNotice"]("");
      play();
    }
    function wait() {
      if (!waiting && Module["showNotice"]) Module["showNotice"](notice);
      else if (!waiting) console.warn("deckguard: " + notice);
      waiting = true;
    }
    var locks = null;
    try {
      locks = navigator.locks && navigator.locks.request ? navigator.locks : null;
    } catch (e) {
      locks = null;
    }
    var ask = function () {};
    if (channel) {
      var answered = false;
      channel.onmessage = function (event) {
        if (event.data === "who") {
          if (playing) channel.postMessage("here");
        } else if (event.data === "here") {
          answered = true;
        } else if (event.data === "gone" && !playing && !locks) {
          ask();
        }
      };
      window.addEventListener("pagehide", function () { if (playing) channel.postMessage("gone"); });
      ask = function () {
        answered = false;
        channel.postMessage("who");
        setTimeout(function () { if (answered) wait(); else start(); }, 300);
      };
    }
    // The lock is held for the page's whole life: the browser lets it go when the tab closes or dies.
    var forever = function () { return new Promise(function () {}); };
    if (locks) {
      locks.request(name, { ifAvailable: true }, function (lock) {
        if (lock) {
          start();
          return forever();
        }
        wait();
        locks.request(name, function () {
          start();
          return forever();
        });
      });
    } else if (channel) {
      ask();
    } else {
      start();
    }
  }

  Module["preRun"].push(function () {
    // A replay (?replay=) never reads or writes the player's progress: it has a store of its own.
    if (Module["replaying"]) return;
    FS.mkdir(folder);
    addRunDependency("deckguard-one-tab");
    oneTab(function () {
      loadSaves();
      removeRunDependency("deckguard-one-tab");
    });
  });

  function loadSaves() {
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
    var settled = false;
    // Storage that never answers (its open left pending) must not hold the game at "Loading…".
    var timer = setTimeout(function () {
      if (settled) return;
      settled = true;
      console.warn("deckguard: browser storage did not answer in " + loadTimeoutMs / 1000 + " s: progress lasts until the page closes");
      removeRunDependency("deckguard-saves");
    }, loadTimeoutMs);
    FS.syncfs(true, function (error) {
      if (settled) return;  // too late: the game plays from memory, and never copies over what is stored
      settled = true;
      clearTimeout(timer);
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
  }
})();
