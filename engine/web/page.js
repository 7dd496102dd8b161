// SPDX-License-Identifier: MIT
// The page's life on a phone, around the game. Part of deckguard.js (--pre-js).
// - Sound: browsers start Web Audio only in answer to a tap, and a touch counts at its end, not its start, so the
//   sound device is woken at the end of every tap until it runs. A hidden tab's sound is suspended, and resumed
//   when it shows again.
// - A hidden tab: the game's frame loop stands still (WebPage::SetHidden) and the saves are copied to lasting
//   storage at once; a closing page copies them too.
(function () {
  function sound() {
    return Module["SDL2"] && Module["SDL2"].audioContext;
  }
  function wakeSound() {
    var context = sound();
    if (context && context.state === "suspended" && document.visibilityState !== "hidden") context.resume();
  }
  ["touchend", "pointerup", "mousedown", "keydown"].forEach(function (type) {
    document.addEventListener(type, wakeSound, true);
  });

  function flushSaves() {
    if (Module["storeFlush"]) Module["storeFlush"]();
  }
  document.addEventListener("visibilitychange", function () {
    var hidden = document.visibilityState === "hidden";
    var context = sound();
    if (hidden && context && context.state === "running") context.suspend();
    if (!hidden && navigator.userActivation && navigator.userActivation.hasBeenActive) wakeSound();
    if (Module["calledRun"] && Module["_deckguard_page_hidden"]) Module["_deckguard_page_hidden"](hidden ? 1 : 0);
    if (hidden) flushSaves();
  });
  window.addEventListener("pagehide", flushSaves);
})();
