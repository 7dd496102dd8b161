// SPDX-License-Identifier: MIT
// The browser's side of engine/web, linked with --js-library.
mergeInto(LibraryManager.library, {
  // Shows the line that stops the game: the page's own function (index.html) puts it in place of the canvas;
  // without one it goes to the console.
  deckguard_page_error: function (line) {
    var text = UTF8ToString(line);
    if (Module["showError"]) Module["showError"](text);
    else console.error(text);
  },
  // A save reached the save folder: the page copies it to lasting storage, batched (engine/web/store.js).
  deckguard_store_written: function () {
    if (Module["storeWritten"]) Module["storeWritten"]();
  },
  // 1 when the save folder was loaded from lasting storage and is copied back there.
  deckguard_store_kept: function () {
    return Module["storeKept"] ? 1 : 0;
  },
  // 1 while the copies to lasting storage fail.
  deckguard_store_failing: function () {
    return Module["storeFailing"] && Module["storeFailing"]() ? 1 : 0;
  },
  // A battle was won: the page asks the browser to keep its storage for good (once).
  deckguard_store_battle_won: function () {
    if (Module["storeBattleWon"]) Module["storeBattleWon"]();
  },
  // 1 when a new version of the game has installed and waits (index.html).
  deckguard_page_version_waiting: function () {
    return Module["newVersionWaiting"] ? 1 : 0;
  },
  // Starts the new version: the page keeps the saves, then reloads into it.
  deckguard_page_apply_update: function () {
    if (Module["applyUpdate"]) Module["applyUpdate"]();
  },
  // True when the browser gives WebGL, which SDL's accelerated renderer draws with (asked of a spare canvas, so
  // the game's canvas stays free for SDL).
  deckguard_page_has_webgl: function () {
    try {
      var probe = document.createElement("canvas");
      return probe.getContext("webgl") || probe.getContext("experimental-webgl") ? 1 : 0;
    } catch (e) {
      return 0;
    }
  },
  // SDL's browser audio calls these helpers of emscripten's own library, which are linked only when something
  // names them: this does.
  deckguard_page_error__deps: ["$autoResumeAudioContext", "$dynCall"],
});
