// SPDX-License-Identifier: MIT
// The store's copy batching (engine/web/SyncBatcher.js) on a fake clock: one copy in flight at most, at most one a
// second while saves go on, a flush at once, and a failed copy taken up again. Exits 1 with what went wrong.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const source = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../engine/web/SyncBatcher.js"), "utf8");
const context = { console: { warn() {} } };
vm.runInNewContext(source, context);

// A fake clock and a copy that finishes when the test says so.
function rig() {
  let now = 0, timers = [], nextId = 1;
  const copies = [];  // { at, done(error) }
  let inFlight = 0, mostInFlight = 0;
  const clock = {
    now: () => now,
    later: (fn, ms) => (timers.push({ id: nextId, at: now + ms, fn }), nextId++),
    cancel: (id) => (timers = timers.filter((t) => t.id !== id)),
  };
  const batcher = context.DeckguardSyncBatcher((done) => {
    inFlight++;
    mostInFlight = Math.max(mostInFlight, inFlight);
    copies.push({ at: now, done: (e) => (inFlight--, done(e)) });
  }, clock, 1000);
  return {
    batcher, copies,
    mostInFlight: () => mostInFlight,
    advance(ms) {
      const end = now + ms;
      for (;;) {
        timers.sort((a, b) => a.at - b.at);
        const t = timers[0];
        if (!t || t.at > end) break;
        timers.shift();
        now = t.at;
        t.fn();
      }
      now = end;
    },
    finish: (error = null) => copies.filter((c) => !c.finished).slice(0, 1).forEach((c) => ((c.finished = true), c.done(error))),
  };
}

const failures = [];
function expect(what, got, want) {
  if (JSON.stringify(got) !== JSON.stringify(want)) failures.push(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
}

{
  // Coins every 100 ms for 3 s, each copy taking 50 ms: one copy at once, then one a second.
  const r = rig();
  for (let t = 0; t < 3000; t += 100) {
    r.batcher.written();
    r.advance(50);
    r.finish();
    r.advance(50);
  }
  r.advance(2000);
  r.finish();
  expect("copy times while saves go on", r.copies.map((c) => c.at), [0, 1000, 2000, 3000]);
  expect("nothing left to copy", r.batcher.state().pending, false);
  expect("copies in flight at once", r.mostInFlight(), 1);
}
{
  // A slow copy: saves during it wait for it, then go in one copy, still a second after the last began.
  const r = rig();
  r.batcher.written();
  r.advance(300);
  r.batcher.written();
  r.batcher.written();
  r.advance(1500);  // the first copy is still in flight
  expect("no second copy while one is in flight", r.copies.length, 1);
  r.finish();
  expect("the saves made during it go at once when it ends late", r.copies.map((c) => c.at), [0, 1800]);
  r.finish();
  expect("copies in flight at once (slow)", r.mostInFlight(), 1);
}
{
  // A hidden tab flushes at once, even inside the second; with a copy in flight, right after it.
  const r = rig();
  r.batcher.written();
  r.finish();
  r.advance(200);
  r.batcher.written();
  r.advance(100);
  r.batcher.flush();
  expect("a flush copies at once", r.copies.map((c) => c.at), [0, 300]);
  r.batcher.written();
  r.batcher.flush();
  expect("a flush waits for the copy in flight", r.copies.length, 2);
  r.advance(20);
  r.finish();
  expect("then follows it at once", r.copies.map((c) => c.at), [0, 300, 320]);
  r.finish();
  r.advance(5000);
  r.batcher.flush();
  expect("a flush with nothing new copies nothing", r.copies.length, 3);
}
{
  // A failed copy is taken up by the next save (a second after it began), and by a flush at once.
  const r = rig();
  r.batcher.written();
  r.finish(new Error("quota"));
  expect("the failure is told", [r.batcher.state().failures, r.batcher.state().lastError, r.batcher.state().pending,
    r.batcher.state().failing], [1, "quota", true, true]);
  r.advance(5000);
  expect("no retry without a new save", r.copies.length, 1);
  r.batcher.written();
  expect("retried at the next save", r.copies.map((c) => c.at), [0, 5000]);
  r.finish(new Error("quota"));
  r.advance(100);
  r.batcher.flush();
  expect("and at a flush", r.copies.map((c) => c.at), [0, 5000, 5100]);
  expect("still failing while the retry is in flight", r.batcher.state().failing, true);
  r.finish();
  expect("copied at last, and no longer failing", [r.batcher.state().pending, r.batcher.state().failing], [false, false]);
}

if (failures.length) {
  console.error("store batching: FAILED:\n  " + failures.join("\n  "));
  process.exit(1);
}
console.log("store batching: passed");
