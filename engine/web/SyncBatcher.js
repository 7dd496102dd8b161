// SPDX-License-Identifier: MIT
// When the save folder is copied to the browser's lasting storage (IndexedDB). Coins save several times a second
// and each copy is asynchronous, so copies are batched: at most one in flight, a new one at most every gapMs while
// saves go on, and one at once when asked to flush (the tab is being hidden or closed).
//
// Part of deckguard.js (linked with --pre-js); tests/web/batcher.mjs drives it with a fake clock.
//   copy(done)   starts one copy; calls done(error or null) when it has finished
//   clock        { now(): ms, later(fn, ms): handle, cancel(handle) }
function DeckguardSyncBatcher(copy, clock, gapMs) {
  var state = {
    written: false,    // a save since the last copy began
    inFlight: false,
    flushing: false,   // a flush waits for the copy in flight
    timer: null,
    lastStart: -Infinity,
    copies: 0,         // copies begun
    failures: 0,
    failing: false,    // the last copy that finished failed
    lastError: "",
  };

  function begin() {
    if (state.timer !== null) clock.cancel(state.timer);
    state.timer = null;
    state.written = false;
    state.flushing = false;
    state.inFlight = true;
    state.lastStart = clock.now();
    state.copies++;
    copy(function (error) {
      state.inFlight = false;
      if (error) {
        // What the failed copy held is written again with the next one: at the next save, or the next flush.
        state.failures++;
        state.failing = true;
        state.lastError = String(error && error.message ? error.message : error);
        state.written = true;
        if (state.failures === 1) console.warn("deckguard: progress could not be copied to browser storage: " + state.lastError);
        if (state.flushing) begin();
        return;
      }
      state.failing = false;
      if (!state.written) return;
      if (state.flushing) begin();
      else schedule();
    });
  }

  function schedule() {
    if (state.inFlight || state.timer !== null) return;
    var wait = state.lastStart + gapMs - clock.now();
    if (wait <= 0) {
      begin();
      return;
    }
    state.timer = clock.later(function () {
      state.timer = null;
      if (state.written && !state.inFlight) begin();
    }, wait);
  }

  return {
    // A save reached the save folder.
    written: function () {
      state.written = true;
      schedule();
    },
    // Copies what is not copied yet at once, or as soon as the copy in flight has finished.
    flush: function () {
      if (!state.written) return;
      if (state.inFlight) state.flushing = true;
      else begin();
    },
    // For the page and its test: { pending, inFlight, copies, failures, failing, lastError }.
    state: function () {
      return {
        pending: state.written,
        inFlight: state.inFlight,
        copies: state.copies,
        failures: state.failures,
        failing: state.failing,
        lastError: state.lastError,
      };
    },
  };
}
