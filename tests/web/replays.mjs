// SPDX-License-Identifier: MIT
// The browser test of replays: the same run gives the same state hash natively and in the page, both ways.
//   node replays.mjs SITE_DIR NATIVE_BINARY
// - The golden runs (tools/state-hashes: a seeded battle and a seeded climb, recorded headless by the native
//   program) replay in the page to the hashes pinned in tests/golden-state-hashes.
// - A native window recording (real frame times) and a native headless one, each a seeded battle with the built-in
//   player's taps and offers and a pause put in, replay in the page to the native replay's hash.
// - A run played in the page by touch (the day's reward, the settings' "Last run" SAVE, BATTLE, the hero offer, a
//   pause and Resume) is taken from the page as its recording, both the one SAVE handed out and the whole run at
//   its end, and replayed headless by the native program, which must end in the page's hash.
// Serves SITE_DIR itself, with the recordings under /recordings/. Exits 1 with one line saying what went wrong.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const [siteDir, native] = process.argv.slice(2).map((p) => resolve(p));
if (!siteDir || !native) {
  console.error("usage: node replays.mjs SITE_DIR NATIVE_BINARY");
  process.exit(2);
}
const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const fail = (why) => { throw new Error(why); };

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json", ".jsonl": "application/jsonl" };
async function serve(site, recordings) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const [dir, rest] = path.startsWith("/recordings/") ? [recordings, path.slice("/recordings".length)] : [site, path];
    const file = join(dir, rest.endsWith("/") ? rest + "index.html" : rest);
    if (!file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile()) return res.writeHead(404).end();
    res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
    res.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return server;
}

// The native program: its state-hash line and exit code.
function nativeRun(args, env = {}) {
  const r = spawnSync(native, args, { encoding: "utf8", env: { ...process.env, ...env }, timeout: 300000 });
  const line = (r.stdout || "").split("\n").find((l) => l.startsWith("state-hash ")) || null;
  return { code: r.status, line, err: (r.stderr || "").trim().split("\n").slice(-3).join(" | ") };
}
let saves = 0;
const freshSave = (scratch) => join(scratch, `save-${++saves}`);
function nativeReplay(scratch, file) {
  const r = nativeRun(["--headless", "--replay", file, "--save-dir", freshSave(scratch)]);
  if (r.code !== 0 || !r.line) fail(`the native replay of ${file} failed (exit ${r.code}): ${r.err}`);
  return r.line;
}

// Each frame's time since the start of a recording (a headless recording's frames are 1/60 s each; a window
// recording's have their own times): times[f] is when frame f ends.
function frameTimes(text) {
  const lines = text.trim().split("\n").map((l) => JSON.parse(l));
  const last = lines.reduce((m, l) => Math.max(m, l.frame ?? 0, l.end ?? 0), 0);
  const times = new Float64Array(last + 1);
  if (lines[0].clock !== "window") {
    for (let f = 1; f <= last; f++) times[f] = f / 60;
  } else {
    const dt = new Float64Array(last + 1).fill(1 / 60);
    for (const l of lines) if (l.dt !== undefined) dt[l.frame] = l.dt;
    for (let f = 1; f <= last; f++) times[f] = times[f - 1] + dt[f];
  }
  return { lines, last, times };
}
// The first frame at which `seconds` have passed since frame `from`.
function frameAfter(times, from, seconds) {
  let f = from;
  while (f < times.length - 1 && times[f] - times[from] < seconds) f++;
  return f;
}

// A frame in the middle of the battle with no board open: two seconds into the longest stretch between the
// built-in player's taps (it taps every board it meets), which must last more than four.
function quietFrame(text) {
  const { lines, last, times } = frameTimes(text);
  const taps = lines.filter((l) => l.press).map((l) => l.frame).concat([last]);
  let best = [0, 0];
  for (let i = 1; i < taps.length; i++)
    if (times[taps[i]] - times[taps[i - 1]] > times[best[1]] - times[best[0]]) best = [taps[i - 1], taps[i]];
  if (times[best[1]] - times[best[0]] < 4) fail("the recording has no four quiet seconds between taps for a pause");
  return frameAfter(times, best[0], 2);
}

// A recording's lines with a pause put in: a tap on the battle's pause button at frame `at` and on Resume a second
// of play later (none when at is null); the end line goes (the run no longer ends there), so a replay plays the
// recorded frames.
function withPause(text, at) {
  const lines = text.trim().split("\n").filter((l) => !l.startsWith('{"end"'));
  const tap = (frame, x, y) => [`{"frame":${frame},"press":[${x},${y}]}`, `{"frame":${frame},"release":[${x},${y}]}`];
  const added = at === null ? [] : [...tap(at, 1000, 1760), ...tap(frameAfter(frameTimes(text).times, at, 1), 540, 980)];
  const frameOf = (l) => JSON.parse(l).frame ?? 0;
  const out = [lines[0]];
  for (const l of lines.slice(1)) {
    while (added.length && frameOf(added[0]) < frameOf(l)) out.push(added.shift());
    out.push(l);
  }
  return out.concat(added).join("\n") + "\n";
}

const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--mute-audio"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");

async function main() {
  const scratch = mkdtempSync(join(tmpdir(), "deckguard-replays-"));
  const recordings = join(scratch, "recordings");
  mkdirSync(recordings);
  const server = await serve(siteDir, recordings);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await puppeteer.launch({ executablePath: chromium, userDataDir: join(scratch, "profile"), args, headless: true });
  const problems = [];
  const found = {};
  try {
    async function tab() {
      const page = await browser.newPage();
      await page.setViewport(phone);
      page.on("pageerror", (e) => problems.push("page error: " + e.message));
      return page;
    }
    const ask = (page, expr) => page.evaluate(`(typeof Module !== "undefined" && Module.calledRun) ? (${expr}) : null`);
    const status = (page) => page.evaluate(() => document.getElementById("status").textContent);
    async function until(page, what, expr, test, seconds) {
      for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
        if (problems.length) fail(problems[0]);
        const value = await ask(page, expr);
        if (test(value)) return value;
        const said = await status(page);
        if (said.startsWith("deckguard:")) fail(`waiting for ${what}, the page stopped: ${said}`);
      }
      fail(`no ${what} within ${seconds} s`);
    }
    // Plays a recording in the page; its state-hash line.
    async function pageReplay(name, text) {
      writeFileSync(join(recordings, name), text);
      const page = await tab();
      await page.goto(`${origin}/?replay=/recordings/${name}`, { waitUntil: "load", timeout: 60000 });
      const line = await until(page, `end of the page's replay of ${name}`, "Module.replayResult()", Boolean, 240);
      // The replay's store is its own: the page's lasting storage was never opened.
      if (await page.evaluate(() => Module.storeKept)) fail(`the replay of ${name} opened the player's storage`);
      await page.close();
      return line;
    }

    // The golden runs, pinned.
    const pinned = Object.fromEntries(readFileSync(join(root, "tests/golden-state-hashes"), "utf8").split("\n")
      .filter((l) => l && !l.startsWith("#")).map((l) => l.split(" ")));
    const golden = join(scratch, "golden");
    mkdirSync(golden);
    const nativeLines = execFileSync(join(root, "tools/state-hashes"), [native, "--record", golden], { encoding: "utf8" });
    const nativeOf = (key) => (nativeLines.split("\n").find((l) => l.startsWith(key + " ")) || "").split(" ")[1];
    // The pin holds for the data it was taken with; after an edit of data/ the page must still reach the native
    // program's hashes (one game on every build), and the GoldenStateHashes test asks for the pin to be retaken.
    const samePinnedData = nativeOf("data") === pinned.data;
    if (!samePinnedData)
      console.log(`replays: data/ has changed since tests/golden-state-hashes was taken: the golden runs are checked against the native program, not the pin`);
    for (const run of ["battle", "climb"]) {
      const nativeHash = nativeOf(run);
      if (samePinnedData && nativeHash !== pinned[run])
        fail(`the native seeded ${run} ends in ${nativeHash}, not the pinned ${pinned[run]} (see the GoldenStateHashes test)`);
      const want = samePinnedData ? pinned[run] : nativeHash;
      const line = await pageReplay(`golden-${run}.jsonl`, readFileSync(join(golden, run + ".jsonl"), "utf8"));
      if (line !== "state-hash " + want)
        fail(samePinnedData ? `the page replays the seeded ${run} to ${line}, not the pinned state-hash ${want} (tests/golden-state-hashes)`
                            : `the page replays the seeded ${run} to ${line}, not the native program's state-hash ${want}`);
      found[run] = want;
    }

    // Native recordings replayed in the page: a window run (real frame times) and a headless one.
    const lobby = (dir) => nativeRun(["--headless", "--scene", "Lobby", "--frames", "1", "--date", "2027-03-01", "--save-dir", dir]);
    const windowDir = freshSave(scratch);
    lobby(windowDir);
    const windowFile = join(scratch, "window.jsonl");
    // The window (SDL's offscreen driver) runs as fast as it can: it plays for twelve seconds of real time and is
    // then asked to quit (SIGTERM), which ends the recording with its end line.
    const ran = spawnSync(native, ["--scene", "Game", "--autoplay", "--seed", "7", "--date", "2027-03-01",
      "--save-dir", windowDir, "--record", windowFile], { encoding: "utf8", timeout: 12000, killSignal: "SIGTERM",
      env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" } });
    const windowText = existsSync(windowFile) ? readFileSync(windowFile, "utf8") : "";
    if (!windowText.includes('{"end"'))
      fail(`the native window run did not end its recording (exit ${ran.status}): ${(ran.stderr || "").trim()}`);
    if (!windowText.includes('"clock":"window"')) fail("the native window run's recording has no frame times");
    if (!windowText.includes('"press"')) fail("the native window run has no tap");
    const cases = [["window", windowText], ["headless", readFileSync(join(golden, "battle.jsonl"), "utf8")]];
    for (const [kind, text] of cases) {
      const at = quietFrame(text);
      const plain = join(scratch, `${kind}-plain.jsonl`), paused = join(scratch, `${kind}-paused.jsonl`);
      writeFileSync(plain, withPause(text, null));
      writeFileSync(paused, withPause(text, at));
      const nativeLine = nativeReplay(scratch, paused);
      if (nativeLine === nativeReplay(scratch, plain)) fail(`the pause put in the native ${kind} recording changed nothing`);
      const pageLine = await pageReplay(`native-${kind}.jsonl`, readFileSync(paused, "utf8"));
      if (pageLine !== nativeLine) fail(`the native ${kind} recording replays natively to ${nativeLine}, in the page to ${pageLine}`);
      found[kind] = nativeLine.split(" ")[1];
    }

    // A run played in the page by touch, replayed natively.
    const page = await tab();
    await page.goto(`${origin}/?seed=5`, { waitUntil: "load", timeout: 60000 });
    await until(page, "lobby", "Module.scene()", (s) => s === "Lobby", 60);
    const tapOn = async (name, settle = 800) => {
      const at = await until(page, name, `Module.locate('${name}')`, Boolean, 20);
      await sleep(settle);  // boards slide in
      await page.touchscreen.tap(at.x, at.y);
    };
    await tapOn("DailyClaim");
    await until(page, "daily reward claimed", "Module.locate('DailyClaim')", (v) => !v, 10);
    // The settings' "Last run" entry saves the run so far as a download: what it hands the browser is kept here.
    await page.evaluate(() => {
      const download = Module.saveRecording;
      Module.saveRecording = () => { window.savedRun = Module.recording(); return download(); };
    });
    await tapOn("SettingsButton");
    await tapOn("SaveRunButton");
    const saved = await until(page, "a saved run after SAVE in the settings", "window.savedRun", Boolean, 10);
    await tapOn("CloseButton");
    await until(page, "settings closed", "Module.locate('SaveRunButton')", (v) => !v, 10);
    const savedFile = join(scratch, "page-saved.jsonl");
    writeFileSync(savedFile, saved);
    const savedEnd = JSON.parse(saved.trim().split("\n").pop());
    const savedBack = nativeReplay(scratch, savedFile);
    if (savedBack !== "state-hash " + savedEnd.hash)
      fail(`the run saved from the settings ends in state-hash ${savedEnd.hash}, its native replay in ${savedBack}`);
    await tapOn("PlayButton", 1000);
    await until(page, "battle", "Module.scene()", (s) => s === "Game", 20);
    await tapOn("OfferSlot0", 1000);
    await sleep(3000);
    await tapOn("PauseButton", 200);
    await tapOn("ResumeButton", 800);
    await sleep(1500);
    const recording = await ask(page, "Module.recording()");
    if (!recording) fail("the page gives no recording of its run");
    const presses = recording.split("\n").filter((l) => l.includes('"press"')).length;
    if (presses < 8) fail(`the page's recording holds ${presses} taps, not the 8 made`);
    const endLine = JSON.parse(recording.trim().split("\n").pop());
    const pageFile = join(scratch, "page.jsonl");
    writeFileSync(pageFile, recording);
    const back = nativeReplay(scratch, pageFile);
    if (back !== "state-hash " + endLine.hash)
      fail(`the page's run ends in state-hash ${endLine.hash} at frame ${endLine.end}, its native replay in ${back}`);
    found.page = `${endLine.hash} (${endLine.end} frames, ${presses} taps)`;
    await page.close();

    if (problems.length) fail(problems[0]);
    console.log(`browser replays: passed (golden battle ${found.battle}, climb ${found.climb} in the page; native window ` +
      `recording ${found.window}, headless ${found.headless} in the page; the page's touch run ${found.page} natively)`);
  } finally {
    await browser.close().catch(() => {});
    server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error("browser replays: FAILED: " + e.message);
    process.exit(1);
  },
);
