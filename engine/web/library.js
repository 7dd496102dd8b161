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
