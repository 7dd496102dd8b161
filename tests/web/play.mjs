// SPDX-License-Identifier: MIT
// The browser test: plays the page as a phone would, in Debian's chromium, headless, with phone emulation (390x844
// CSS pixels, touch, device pixel ratio 3).
//   node play.mjs SITE_DIR SHOTS_DIR
// Serves SITE_DIR itself on a free local port and opens it on localhost. With touch taps only, it goes from the
// lobby through BATTLE and a hero to a won battle (taking the first offer of each board), checking on the way that
// the page is a phone's (it fills the screen, a swipe scrolls nothing, no long-press menu), that the sound wakes at
// the first tap, that a second finger is ignored, and that a hidden tab stops the frame loop and a shown one
// resumes it. Then the progress: a reload, a killed and restarted browser, and an offline start from the service
// worker's copy all find the same gold and "NextLevelIndex"; the browser's progress.db reads the same in the
// desktop's SQLite, and a desktop store put into browser storage reads the same in the page. The first visit
// downloads each big file once (the offline copy takes them from the browser's cache); a second build served later
// is offered in the lobby ("New version: tap to update") and plays after the tap. Aside, on fresh profiles: a wasm
// or data download that fails shows one plain line and Retry, and Retry plays; storage that never answers still
// reaches the lobby, which says progress is not being saved. The address's unknown parameters are ignored, and the
// console gets no INFO line without ?verbose. Thumb sizes: on a phone 360 CSS pixels wide, a walk through the lobby's
// pages and boards, the battle's hero pick (with two heroes, and with all three on a later level), HUD, a hero's
// power info, pause board and lose board (and, in the play above, every offer board and the win board) finds every
// button a tap reaches at least 48 CSS pixels each way and every text drawn at least 12; what is under size is
// printed, all of it.
// Screenshots are kept in SHOTS_DIR and checked for what a player sees. Exits 1 with one line saying what went wrong.
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync, existsSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import puppeteer from "puppeteer-core";

const [siteDir, shotsDir] = process.argv.slice(2).map((p) => resolve(p));
const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
if (!siteDir || !shotsDir) {
  console.error("usage: node play.mjs SITE_DIR SHOTS_DIR");
  process.exit(2);
}
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const smallPhone = { width: 360, height: 780, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// On a phone 360 CSS pixels wide the game's 1080 logical pixels fill the width: 3 to a CSS pixel.
const cssPerLogical = smallPhone.width / 1080;
const ratio = phone.deviceScaleFactor;
// The game's 9:16 screen inside the phone's page: full width, letterbox bars above and below.
const game = { w: phone.width, h: (phone.width * 16) / 9, y0: (phone.height - (phone.width * 16) / 9) / 2 };
const at = (fx, fy) => ({ x: fx * game.w, y: game.y0 + fy * game.h });  // fractions of the game's screen, from the top

function fail(why) {
  throw new Error(why);
}
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// A static server for the page, on one port for the whole test (the service worker belongs to that origin).
// stop() makes it answer nothing at all, as a network that is gone, and resume() brings it back; use(dir) serves
// another build from then on. counts[path] is how many times each file was sent.
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".png": "image/png",
  ".webmanifest": "application/manifest+json", ".data": "application/octet-stream" };
async function serve(dir) {
  const sockets = new Set();
  const counts = {};
  let up = true;
  const server = createServer((req, res) => {
    if (!up) return req.socket.destroy();
    const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = join(dir, path.endsWith("/") ? path + "index.html" : path);
    if (!file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    counts[path] = (counts[path] || 0) + 1;
    res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
    res.end(readFileSync(file));
  });
  server.on("connection", (s) => {
    if (!up) return s.destroy();
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return {
    port: server.address().port,
    counts,
    use(other) {
      dir = other;
    },
    resume() {
      up = true;
    },
    stop() {
      up = false;
      for (const s of sockets) s.destroy();
    },
    close() {
      up = false;
      for (const s of sockets) s.destroy();
      server.close();
    },
  };
}

// PNG screenshots to RGBA pixels (8-bit RGB or RGBA, not interlaced: what chromium writes).
function decodePng(buffer) {
  let pos = 8, w = 0, h = 0, channels = 0;
  const data = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos), type = buffer.toString("ascii", pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      w = body.readUInt32BE(0);
      h = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) fail("unexpected PNG format");
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") data.push(body);
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data)), stride = w * channels, out = Buffer.alloc(w * h * 4);
  const prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < h; y++) {
    const filter = raw[y * (stride + 1)];
    raw.copy(line, 0, y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    line.copy(prev);
    for (let x = 0; x < w; x++) {
      const o = (y * w + x) * 4;
      out[o] = line[x * channels];
      out[o + 1] = line[x * channels + 1];
      out[o + 2] = line[x * channels + 2];
      out[o + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
  }
  return { w, h, px: out };
}

const image = {
  // The mean colour of a square of side 2r around a point in CSS pixels.
  mean({ w, h, px }, cx, cy, r = 6) {
    let n = 0, sum = [0, 0, 0];
    for (let y = Math.round((cy - r) * ratio); y < Math.round((cy + r) * ratio); y++)
      for (let x = Math.round((cx - r) * ratio); x < Math.round((cx + r) * ratio); x++) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const o = (y * w + x) * 4;
        sum = [sum[0] + px[o], sum[1] + px[o + 1], sum[2] + px[o + 2]];
        n++;
      }
    return sum.map((v) => Math.round(v / Math.max(n, 1)));
  },
  // Distinct colours (to 4 bits a channel): a blank or one-colour frame has a handful.
  colours({ px }) {
    const seen = new Set();
    for (let o = 0; o < px.length; o += 4 * 7) seen.add(((px[o] >> 4) << 8) | ((px[o + 1] >> 4) << 4) | (px[o + 2] >> 4));
    return seen.size;
  },
  // The share of pixels that differ clearly between two frames inside a band of rows (CSS pixels).
  changed(a, b, top, bottom) {
    let n = 0, diff = 0;
    for (let y = Math.round(top * ratio); y < Math.round(bottom * ratio); y++)
      for (let x = 0; x < a.w; x++) {
        const o = (y * a.w + x) * 4;
        n++;
        if (Math.abs(a.px[o] - b.px[o]) + Math.abs(a.px[o + 1] - b.px[o + 1]) + Math.abs(a.px[o + 2] - b.px[o + 2]) > 60) diff++;
      }
    return diff / Math.max(n, 1);
  },
};
const greenish = ([r, g, b]) => g > r + 10 && g > b + 40;
const sqlite = (file, sql) => execFileSync("python3", ["-c", "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n" +
  "print(c.execute(sys.argv[2]).fetchall())", file, sql], { encoding: "utf8" }).trim();

// A desktop store: what the desktop game writes (its table, its write-ahead log), made with Python's sqlite3.
function desktopStore(file, gold, level, more = {}) {
  execFileSync("python3", ["-c", `import json, sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("PRAGMA journal_mode=WAL")
c.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, text_value TEXT, "
          "CHECK ((int_value IS NULL) <> (text_value IS NULL)))")
c.execute("INSERT INTO prefs VALUES ('gold', ?, NULL), ('NextLevelIndex', ?, NULL)", (int(sys.argv[2]), int(sys.argv[3])))
for key, value in json.loads(sys.argv[4]).items():
    c.execute("INSERT INTO prefs VALUES (?, ?, NULL)", (key, value))
c.commit()
c.close()`, file, String(gold), String(level), JSON.stringify(more)]);
  return readFileSync(file);
}

// Puts a store into the browser storage of the tab's address, where the page finds its saved progress.
async function putStore(tab, store) {
  await tab.evaluate(async (bytes) => {
    // Where the page's file system layer keeps /save/progress.db: database "/save", store FILE_DATA.
    const db = await new Promise((ok, no) => {
      const r = indexedDB.open("/save", 21);
      r.onupgradeneeded = () => r.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp", { unique: false });
      r.onsuccess = () => ok(r.result);
      r.onerror = () => no(r.error);
    });
    await new Promise((ok, no) => {
      const t = db.transaction(["FILE_DATA"], "readwrite");
      t.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(bytes) }, "/save/progress.db");
      t.oncomplete = ok;
      t.onerror = () => no(t.error);
    });
    db.close();
  }, Array.from(store));
}

const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--mute-audio"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium refuses root otherwise
const launch = (profile) => puppeteer.launch({ executablePath: chromium, userDataDir: profile, args, headless: true });

async function main() {
  mkdirSync(shotsDir, { recursive: true });
  const server = await serve(siteDir);
  const origin = `http://localhost:${server.port}`;
  const scratch = mkdtempSync(join(tmpdir(), "deckguard-test-"));
  const profile = join(scratch, "profile");
  let browser = await launch(profile);
  const problems = [];
  const figures = {};
  try {
    // A phone's tab; its errors fail the test, and what it says in the console is kept (with the tab's label).
    const consoleLines = [];
    async function phoneTab(label = "phone", where = browser) {
      const tab = await where.newPage();
      await tab.setViewport(phone);
      tab.on("pageerror", (e) => problems.push("page error: " + e.message));
      tab.on("console", (m) => consoleLines.push(`${label} ${m.type()}: ${m.text()}`));
      return tab;
    }
    // Asks the running game; null until it runs.
    const ask = (page, expr) => page.evaluate(`(typeof Module !== "undefined" && Module.calledRun) ? (${expr}) : null`);
    async function until(page, what, expr, test, seconds) {
      for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
        if (problems.length) fail(problems[0]);
        const value = await ask(page, expr);
        if (test(value)) return value;
      }
      const status = await page.evaluate(() => document.getElementById("status").textContent);
      fail(`no ${what} within ${seconds} s` + (status ? ` (the page says: ${status})` : ""));
    }
    const shot = async (page, name) => {
      const png = await page.screenshot({ type: "png" });
      writeFileSync(join(shotsDir, name + ".png"), png);
      return decodePng(png);
    };
    const progress = (page) => ask(page, "[Module.pref('gold'), Module.pref('NextLevelIndex')]");
    // Opens (or reloads) the game and waits for its lobby; returns the milliseconds it took.
    async function toLobby(page, what, go) {
      const start = Date.now();
      await go();
      await until(page, `lobby ${what}`, "Module.scene()", (s) => s === "Lobby", 60);
      return Date.now() - start;
    }
    async function expectProgress(page, saved, what) {
      const found = await progress(page);
      if (found[0] !== saved[0] || found[1] !== saved[1])
        fail(`${what} finds gold ${found[0]} and NextLevelIndex ${found[1]}, not ${saved[0]} and ${saved[1]}`);
    }

    // Downloads that fail, each on a fresh profile: one plain line and Retry (never the loader's own words), and
    // Retry plays. Storage that never answers: the lobby all the same, saying progress is not being saved.
    async function downloadFailures() {
      const plain = "The game could not be downloaded. Check the connection and try again.";
      const cases = [
        { what: "the wasm download aborted", file: "/deckguard.wasm", fault: (r) => r.abort("connectionreset") },
        { what: "the data download aborted", file: "/deckguard.data", fault: (r) => r.abort("failed") },
        { what: "the wasm missing (404)", file: "/deckguard.wasm", fault: (r) => r.respond({ status: 404, body: "not found" }) },
      ];
      for (const c of cases) {
        const context = await browser.createBrowserContext();
        try {
          const tab = await phoneTab("failure", context);
          let broken = true;
          await tab.setRequestInterception(true);
          tab.on("request", (r) => (broken && new URL(r.url()).pathname === c.file ? c.fault(r) : r.continue()));
          await tab.goto(origin + "/?seed=3", { waitUntil: "load", timeout: 60000 });
          let shown = null;
          for (const end = Date.now() + 60000; !shown; await sleep(100)) {
            if (Date.now() > end) fail(`${c.what}: no error line and Retry within 60 s`);
            shown = await tab.evaluate(() => {
              const b = document.querySelector("#status.error #retry.offered");
              if (!b) return null;
              const r = b.getBoundingClientRect();
              return { line: document.getElementById("line").textContent, text: document.body.innerText, x: r.x + r.width / 2,
                y: r.y + r.height / 2, w: r.width, h: r.height };
            });
          }
          if (shown.line !== plain) fail(`${c.what}: the page says "${shown.line}"`);
          if (/ASSERTIONS|emscripten|Aborted/i.test(shown.text)) fail(`${c.what}: the page shows the loader's internals: ${shown.text}`);
          if (shown.w < 48 || shown.h < 48) fail(`${c.what}: Retry is ${shown.w}x${shown.h} CSS px, under a thumb's 48`);
          if (c === cases[0]) await shot(tab, "download-failed");
          broken = false;
          await tab.touchscreen.tap(shown.x, shown.y);
          await until(tab, `lobby after Retry (${c.what})`, "Module.scene()", (v) => v === "Lobby", 60);
        } finally {
          await context.close();
        }
      }
      // IndexedDB whose open never answers.
      const context = await browser.createBrowserContext();
      try {
        const tab = await phoneTab("stuck storage", context);
        await tab.evaluateOnNewDocument(() => {
          indexedDB.open = () => ({});
        });
        await tab.goto(origin + "/?seed=3", { waitUntil: "load", timeout: 60000 });
        await until(tab, "lobby with storage that never answers", "Module.scene()", (v) => v === "Lobby", 60);
        await until(tab, "the lobby's notice that progress is not being saved", "Module.locate('UnsavedNotice')", Boolean, 10);
        await sleep(3000);
        if (!(await ask(tab, "Module.locate('UnsavedNotice')"))) fail("the notice that progress is not being saved went away");
        await shot(tab, "not-saved");
      } finally {
        await context.close();
      }
    }

    // Thumb sizes, gathered in every state walked and reported together at the end.
    const undersized = new Map(), walked = [];
    async function measure(tab, where) {
      await sleep(700);  // boards have slid in, tweens settled
      const sizes = await ask(tab, "Module.uiSizes()");
      if (!sizes) fail(`the game gave no sizes in ${where}`);
      for (const b of sizes.buttons) {
        const w = b.width * cssPerLogical, h = b.height * cssPerLogical;
        if (w < 48 || h < 48) undersized.set(`button ${b.name}`, `${w.toFixed(0)}x${h.toFixed(0)} CSS px (${where})`);
      }
      for (const t of sizes.texts) {
        const px = t.size * cssPerLogical;
        if (px < 11.995) undersized.set(`text "${t.text.replace(/\n/g, " ").slice(0, 40)}"`, `${px.toFixed(1)} CSS px (${where})`);
      }
      walked.push(`${where} ${sizes.buttons.length}/${sizes.texts.length}`);
    }
    // Taps the object of that name that is on screen (the first one), and waits for what it opens.
    async function tapOn(tab, name, what) {
      const at = await until(tab, `${name} for ${what}`, `Module.locate(${JSON.stringify(name)})`, Boolean, 20);
      await tab.touchscreen.tap(at.x, at.y);
      await sleep(500);
    }
    async function thumbWalk() {
      const context = await browser.createBrowserContext();
      try {
        const tab = await phoneTab("thumb walk", context);
        await tab.setViewport(smallPhone);
        await tab.goto(origin + "/?seed=5", { waitUntil: "load", timeout: 60000 });
        await until(tab, "lobby for the thumb walk", "Module.scene()", (s) => s === "Lobby", 60);
        await until(tab, "daily reward for the thumb walk", "Module.locate('DailyClaim')", Boolean, 10);
        await measure(tab, "daily reward");
        await shot(tab, "small-daily-reward");
        await tapOn(tab, "DailyClaim", "claiming the daily reward");
        await until(tab, "daily reward claimed", "Module.locate('DailyClaim')", (v) => !v, 10);
        await measure(tab, "lobby");
        await shot(tab, "small-lobby");
        await tapOn(tab, "SettingsButton", "the settings");
        await measure(tab, "settings");
        await tapOn(tab, "CloseButton", "closing the settings");
        await tapOn(tab, "HeroesTab", "the heroes page");
        await measure(tab, "heroes page");
        await tapOn(tab, "CardsButton", "a hero's page");
        await measure(tab, "hero page");
        await shot(tab, "small-hero-page");
        await tapOn(tab, "Art", "a card's details");
        await measure(tab, "card details");
        await tapOn(tab, "CloseButton", "closing the card's details");
        await tapOn(tab, "BackButton", "back to the heroes");
        await tapOn(tab, "RankingTab", "the ranking");
        await measure(tab, "ranking");
        await tapOn(tab, "BattleTab", "the arena page");
        await tapOn(tab, "PlayButton", "a battle");
        await until(tab, "battle for the thumb walk", "Module.scene()", (s) => s === "Game", 20);
        await until(tab, "hero pick", "Module.locate('OfferSlot0')", Boolean, 20);
        await measure(tab, "hero pick");
        await tapOn(tab, "OfferSlot0", "picking a hero");
        await sleep(3000);
        await measure(tab, "battle HUD");
        await shot(tab, "small-battle");
        // A long press on a hero's portrait tells what its power does.
        const face = await until(tab, "the Inventor's portrait", "Module.locate('Face')", Boolean, 20);
        const press = await tab.touchscreen.touchStart(face.x, face.y);
        await sleep(900);
        await press.end();
        await until(tab, "the power's info", "Module.locate('Info')", Boolean, 5);
        await measure(tab, "power info");
        await shot(tab, "small-power-info");
        await tapOn(tab, "PauseButton", "the pause board");
        await measure(tab, "pause board");
        await shot(tab, "small-pause");
        // The Back key (Escape) closes the pause board as its Resume would: the page's frame loop reads the keys too.
        await tab.keyboard.press("Escape");
        await until(tab, "the pause board closed by the Back key", "Module.locate('GiveUpButton')", (v) => !v, 10);
        await tapOn(tab, "PauseButton", "the pause board again");
        await tapOn(tab, "GiveUpButton", "the lose board");
        await until(tab, "lose board", "Module.locate('ContinueButton')", Boolean, 20);
        await measure(tab, "lose board");
        await shot(tab, "small-lose");
      } finally {
        await context.close();
      }
      // All three heroes open: the hero pick of a later level, on a store the desktop wrote.
      const later = await browser.createBrowserContext();
      try {
        const tab = await phoneTab("thumb walk, three heroes", later);
        await tab.setViewport(smallPhone);
        await tab.goto(origin + "/manifest.webmanifest");
        // Past the tutorial and the Samurai's welcome, which would stand between the lobby and the battle.
        await putStore(tab, desktopStore(join(scratch, "three-heroes.db"), 500, 8, { TutorialFinish: 1, SamuraiOpenLevel: 1 }));
        await tab.goto(origin + "/?seed=5", { waitUntil: "load", timeout: 60000 });
        await until(tab, "lobby for the three heroes", "Module.scene()", (s) => s === "Lobby", 60);
        await until(tab, "daily reward for the three heroes", "Module.locate('DailyClaim')", Boolean, 10);
        await tapOn(tab, "DailyClaim", "claiming the daily reward");
        await until(tab, "daily reward claimed", "Module.locate('DailyClaim')", (v) => !v, 10);
        await tapOn(tab, "PlayButton", "a later battle");
        await until(tab, "battle with three heroes", "Module.scene()", (s) => s === "Game", 20);
        await until(tab, "hero pick of three", "Module.locate('OfferSlot2')", Boolean, 20);
        await measure(tab, "hero pick of three");
        await shot(tab, "small-pick-three");
      } finally {
        await later.close();
      }
    }

    await downloadFailures();
    await thumbWalk();
    for (const f of Object.keys(server.counts)) delete server.counts[f];

    // Loading, then the lobby, on a fresh phone, from an address carrying what links shared through chat apps carry.
    let page = await phoneTab();
    await page.evaluateOnNewDocument(() => {
      // Counts the page's requests to keep its storage for good.
      const persist = StorageManager.prototype.persist;
      window.persistAsked = 0;
      StorageManager.prototype.persist = function () {
        window.persistAsked++;
        return persist.call(this);
      };
    });
    const opened = Date.now();
    await page.goto(origin + "/?seed=3&fbclid=IwAR0xyz&utm_source=chat", { waitUntil: "load", timeout: 60000 });
    if ((await until(page, "first scene", "Module.scene()", (s) => s === "Loading" || s === "Lobby", 60)) === "Loading") {
      const loading = await shot(page, "loading");
      if (image.colours(loading) < 8) fail(`the loading screenshot is nearly blank (${image.colours(loading)} colours)`);
    }
    await until(page, "lobby", "Module.scene()", (s) => s === "Lobby", 60);
    figures.lobby = Date.now() - opened;
    // A fresh phone is offered the day's reward first: its board covers the lobby until it is claimed.
    const claim = await until(page, "daily reward", "Module.locate('DailyClaim')", Boolean, 10);
    await sleep(800);  // the board pops in
    await page.touchscreen.tap(claim.x, claim.y);
    await until(page, "daily reward claimed", "Module.locate('DailyClaim')", (v) => !v, 10);
    const battle = await until(page, "BATTLE button", "Module.locate('PlayButton')", Boolean, 10);
    await sleep(1000);  // the lobby's opening tweens settle
    const lobby = await shot(page, "lobby");
    if (image.colours(lobby) < 40) fail(`the lobby screenshot is nearly blank (${image.colours(lobby)} colours)`);
    const button = image.mean(lobby, battle.x, battle.y, 10);
    if (!greenish(button)) fail(`the BATTLE button is not green on the screenshot (rgb ${button})`);
    if (await ask(page, "Module.locate('UnsavedNotice') || Module.locate('UpdateButton')"))
      fail("a first visit's lobby says progress is not saved, or offers a new version");
    if ((await page.evaluate(() => window.persistAsked)) !== 0) fail("the page asked to keep its storage before a won battle");

    // About, in the bar under the game, opens the licences and the notices of what the page bundles, and Close
    // brings the game back as it was.
    const aboutAt = await page.evaluate(() => {
      const b = document.getElementById("about-open").getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top + b.height / 2, bottom: b.bottom };
    });
    const gameBottom = phone.height / 2 + (phone.width * 16 / 9) / 2;
    if (aboutAt.y < gameBottom) fail(`the About button (at y ${aboutAt.y}) is over the game, which ends at ${gameBottom}`);
    await page.touchscreen.tap(aboutAt.x, aboutAt.y);
    const notices = await page.evaluate(() => {
      const a = document.getElementById("about");
      return getComputedStyle(a).display === "none" ? "" : a.innerText;
    });
    for (const part of ["MIT", "CC BY 4.0", "SDL2", "FreeType", "Box2D", "SQLite", "nlohmann-json", "DejaVu"])
      if (!notices.includes(part)) fail(`the About board does not name ${part}` + (notices ? "" : " (it did not open)"));
    await shot(page, "about");
    const closeAt = await page.evaluate(() => {
      const b = document.getElementById("about-close").getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
    });
    await page.touchscreen.tap(closeAt.x, closeAt.y);
    if (await page.evaluate(() => getComputedStyle(document.getElementById("about")).display !== "none"))
      fail("Close leaves the About board open");
    if ((await ask(page, "Module.scene()")) !== "Lobby") fail("the About board's taps reached the game");

    // A phone's page: the canvas fills the screen (at the screen's density with WebGL, one pixel per CSS pixel
    // without); a pull down from the top edge scrolls or zooms nothing; a long press opens no menu.
    const box = await page.evaluate(() => {
      const b = Module.canvas.getBoundingClientRect();
      return [b.width, b.height, Module.canvas.width, Module.canvas.height];
    });
    const density = box[2] / phone.width;
    if (box[0] !== phone.width || box[1] !== phone.height || ![1, ratio].includes(density) || box[3] !== phone.height * density)
      fail(`the canvas is ${box[0]}x${box[1]} (${box[2]}x${box[3]} pixels), not the whole ${phone.width}x${phone.height} screen`);
    const pull = await page.touchscreen.touchStart(phone.width / 2, 4);
    for (const dy of [100, 250, 400]) await pull.move(phone.width / 2, dy);
    await pull.end();
    const view = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
    if (view.join() !== "0,0,1") fail(`a pull down moved the page (scroll ${view[0]},${view[1]}, zoom ${view[2]})`);
    const menu = await page.evaluate(() => !Module.canvas.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true })));
    if (!menu) fail("a long press would open the browser's menu over the game");

    // The sound waits for the first tap, as a phone's browser holds it; the tap on BATTLE wakes it.
    await page.evaluate(() => Module.SDL2.audioContext.suspend());
    await page.touchscreen.tap(battle.x, battle.y);
    await until(page, "battle scene after tapping BATTLE", "Module.scene()", (s) => s === "Game", 20);
    const sound = await page.evaluate(() => Module.SDL2.audioContext.state);
    if (sound !== "running") fail(`the sound is ${sound} after the first tap`);

    const hero = await until(page, "hero offer", "Module.locate('OfferSlot0')", Boolean, 20);
    await sleep(1000);  // the board has slid in
    const offer = await shot(page, "offer");
    const card = image.mean(offer, hero.x, hero.y, 20);
    if (image.colours(offer) < 40 || card.every((v) => v < 40))
      fail(`the hero offer does not show on the screenshot (card rgb ${card})`);
    // A second finger is ignored: with one finger resting on the bar above the game, a tap on the hero picks nothing.
    const resting = await page.touchscreen.touchStart(phone.width / 2, game.y0 / 2);
    const second = await page.touchscreen.touchStart(hero.x, hero.y);
    await second.end();
    await resting.end();
    await sleep(800);
    if (!(await ask(page, "Module.locate('OfferSlot0')"))) fail("a second finger picked the hero while the first rested");

    await page.touchscreen.tap(hero.x, hero.y);
    await until(page, "offer board closing after picking a hero", "Module.locate('OfferSlot0') === null", Boolean, 10);
    const framesBefore = await ask(page, "Module.frames()");
    await sleep(4000);  // the first wave walks in
    const first = await shot(page, "battle-1");
    await sleep(1500);
    const secondShot = await shot(page, "battle-2");
    const framesAfter = await ask(page, "Module.frames()");
    if ((await ask(page, "Module.scene()")) !== "Game") fail("the battle scene ended early");
    if (!(framesAfter - framesBefore >= 30)) fail(`the battle ran only ${framesAfter - framesBefore} frames in 5.5 s`);
    // The field between the top bar and the fortress: units walk and shots fly there.
    const moved = image.changed(first, secondShot, at(0, 0.14).y, at(0, 0.67).y);
    if (moved < 0.002) fail(`nothing moved on the field in 1.5 s (${(moved * 100).toFixed(2)} % of pixels changed)`);
    // Beside the road, left of the field: the first arena's meadow, no longer covered by the offer board.
    const spot = at(0.1, 0.625);
    const meadow = image.mean(secondShot, spot.x, spot.y, 12);
    if (!greenish(meadow)) fail(`the battle field is not showing beside the road (rgb ${meadow})`);

    // A hidden tab: the frame loop stands still and the sound is suspended; shown again, both go on.
    const other = await browser.newPage();
    await other.bringToFront();
    await until(page, "hidden tab", "document.visibilityState", (v) => v === "hidden", 10);
    const hiddenAt = await ask(page, "Module.frames()");
    await sleep(1500);
    const hidden = await ask(page, "[Module.frames(), Module.suspended(), Module.SDL2.audioContext.state]");
    if (hidden[0] !== hiddenAt) fail(`the hidden tab ran ${hidden[0] - hiddenAt} frames`);
    if (!hidden[1] || hidden[2] !== "suspended") fail(`the hidden tab's game is not suspended (sound ${hidden[2]})`);
    await page.bringToFront();
    await other.close();
    await until(page, "frames after showing the tab again", "Module.frames()", (f) => f > hidden[0] + 10, 10);
    const shown = await ask(page, "[Module.suspended(), Module.SDL2.audioContext.state, Module.scene()]");
    if (shown.join() !== "false,running,Game") fail(`the shown tab did not resume (${shown})`);

    // To the win: the decks fight by themselves; each offer board gets a tap on its first card once it stands still.
    let last = null;
    for (const end = Date.now() + 150000; ; await sleep(250)) {
      if (Date.now() > end) fail("the battle was not won within 150 s");
      if (problems.length) fail(problems[0]);
      const [next, lost, slot] = await ask(page,
        "[Module.locate('NextLevelButton'), Module.locate('ContinueButton'), Module.locate('OfferSlot0')]");
      if (next) break;
      if (lost) fail("the battle was lost");
      if (slot && last && slot.x === last.x && slot.y === last.y) {
        await measure(page, "an offer board");
        await page.touchscreen.tap(slot.x, slot.y);
        await sleep(600);
      }
      last = slot;
    }
    await sleep(1000);
    await shot(page, "won");
    await measure(page, "win board");

    // The win's progress, once the last coins are in and the store's copy has gone to browser storage.
    let saved = null;
    for (let since = Date.now(), end = since + 20000; ; await sleep(200)) {
      const now = await ask(page, "[Module.pref('gold'), Module.pref('NextLevelIndex'), Module.storeState()]");
      const idle = !now[2].pending && !now[2].inFlight;
      if (!saved || now[0] !== saved[0] || now[1] !== saved[1] || !idle) since = Date.now();
      saved = now.slice(0, 2);
      if (Date.now() - since > 1500) break;
      if (Date.now() > end) fail("the store did not settle within 20 s after the win");
    }
    if (!(saved[0] > 0) || !(saved[1] >= 1)) fail(`the win saved gold ${saved[0]} and NextLevelIndex ${saved[1]}`);
    const persistAsked = await page.evaluate(() => window.persistAsked);
    if (persistAsked !== 1) fail(`after the first won battle the page asked ${persistAsked} times to keep its storage, not once`);
    // The browser's progress.db, read by the desktop's SQLite.
    const exported = join(scratch, "browser-progress.db");
    writeFileSync(exported, Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile("/save/progress.db")))));
    const desktopRead = sqlite(exported, "SELECT int_value FROM prefs WHERE key IN ('gold', 'NextLevelIndex') ORDER BY key DESC");
    if (desktopRead !== `[(${saved[0]},), (${saved[1]},)]`) fail(`the browser's progress.db reads ${desktopRead} on the desktop`);

    // A second tab of the site, while the first plays: a notice in place of the game, and no game that could write
    // the saves; the same where the browser has no Web Locks (the roll call on a BroadcastChannel). Once the first
    // tab closes, the waiting one starts with the progress the first one saved.
    const waitingTab = async (withLocks) => {
      const tab = await phoneTab();
      if (!withLocks)
        await tab.evaluateOnNewDocument(() => Object.defineProperty(Navigator.prototype, "locks", { get: () => undefined }));
      await tab.goto(origin + "/?seed=3", { waitUntil: "load", timeout: 60000 });
      for (const end = Date.now() + 15000; ; await sleep(200)) {
        const state = await tab.evaluate(() => [document.getElementById("status").textContent,
          typeof Module !== "undefined" && Boolean(Module.calledRun)]);
        if (state[1]) fail(`a second tab ${withLocks ? "" : "without Web Locks "}started the game beside the first`);
        if (state[0].includes("open in another tab")) break;
        if (Date.now() > end) fail(`a second tab ${withLocks ? "" : "without Web Locks "}says "${state[0]}", not that the game is open in another tab`);
      }
      return tab;
    };
    const before = await progress(page);
    await (await waitingTab(false)).close();
    const twin = await waitingTab(true);
    await sleep(1000);
    const during = await progress(page);
    if (during.join() !== before.join()) fail(`the progress changed from ${before} to ${during} while a second tab waited`);
    await shot(twin, "second-tab");
    await page.close();
    page = twin;
    await until(page, "lobby in the waiting tab once the first closed", "Module.scene()", (s) => s === "Lobby", 60);
    await expectProgress(page, saved, "the tab that waited");

    // A reload keeps it, and the page now comes from the service worker.
    figures.reload = await toLobby(page, "after a reload", () => page.reload({ waitUntil: "load", timeout: 60000 }));
    await expectProgress(page, saved, "a reload");
    const worker = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return [Boolean(r && r.active && r.active.state === "activated"), Boolean(navigator.serviceWorker.controller)];
    });
    if (!worker[0]) fail(`no service worker is registered on ${origin}`);
    if (!worker[1]) fail("the reloaded page is not served by the service worker");
    // The first visit and the offline copy took each big file once.
    const sent = ["/deckguard.js", "/deckguard.wasm", "/deckguard.data"].map((f) => `${f} ${server.counts[f] || 0}`);
    if (sent.join() !== "/deckguard.js 1,/deckguard.wasm 1,/deckguard.data 1")
      fail(`the first visit and a reload fetched ${sent.join(", ")} times`);

    // A killed browser keeps it too.
    const killed = new Promise((ok) => browser.process().once("exit", ok));
    browser.process().kill("SIGKILL");
    await killed;
    browser = await launch(profile);
    page = await phoneTab();
    figures.warm = await toLobby(page, "after a killed browser", () => page.goto(origin + "/?seed=3", { waitUntil: "load", timeout: 60000 }));
    await expectProgress(page, saved, "the browser started again after a kill");

    // A desktop store put into browser storage (on the page's other address, so its own progress stays) reads the
    // same in the page.
    const elsewhere = `http://127.0.0.1:${server.port}`;
    const desk = await phoneTab("verbose");
    await desk.goto(elsewhere + "/manifest.webmanifest");
    await putStore(desk, desktopStore(join(scratch, "desktop.db"), 4321, 6));
    await toLobby(desk, "with a desktop store", () => desk.goto(elsewhere + "/?seed=3&verbose", { waitUntil: "load", timeout: 60000 }));
    await expectProgress(desk, [4321, 6], "the page with a desktop store");
    await desk.close();

    // Offline: the network is gone, and the game still starts, from the service worker's copy, with its progress.
    server.stop();
    figures.offline = await toLobby(page, "offline", () => page.reload({ waitUntil: "load", timeout: 60000 }));
    await expectProgress(page, saved, "the game started offline");
    if (problems.length) fail(problems[0]);

    // A second build on the server: the next start finds it, the lobby offers it, and a tap plays it.
    const secondBuild = join(scratch, "second-build");
    cpSync(siteDir, secondBuild, { recursive: true });
    const secondPage = readFileSync(join(secondBuild, "index.html"), "utf8").replace("</body>", "<!-- the second build -->\n</body>");
    writeFileSync(join(secondBuild, "index.html"), secondPage);
    rmSync(join(secondBuild, "index.html.gz"));
    execFileSync("cmake", [`-DTEMPLATE=${join(root, "app/web/sw.js")}`, `-DSITE=${secondBuild}`, "-P", join(root, "cmake/WebServiceWorker.cmake")]);
    server.use(secondBuild);
    server.resume();
    const closed = new Promise((ok) => browser.process().once("exit", ok));
    browser.process().kill("SIGKILL");
    await closed;
    browser = await launch(profile);
    browser.on("targetcreated", async (t) => {
      if (t.type() !== "service_worker") return;
      const w = await t.worker();
      w.on("console", (m) => consoleLines.push("sw " + m.type() + ": " + m.text()));
    });
    page = await phoneTab();
    await toLobby(page, "with a second build on the server", () => page.goto(origin + "/?seed=3", { waitUntil: "load", timeout: 60000 }));
    const updateOffer = await until(page, "the lobby's offer of the new version", "Module.locate('UpdateButton')", Boolean, 30);
    await sleep(300);
    await shot(page, "new-version");
    await Promise.all([page.waitForNavigation({ timeout: 30000 }), page.touchscreen.tap(updateOffer.x, updateOffer.y)]);
    await toLobby(page, "in the new version", async () => {});
    if (!(await page.evaluate(() => document.documentElement.innerHTML.includes("the second build"))))
      fail("the tap on the new version's offer did not start the second build");
    await expectProgress(page, saved, "the second build");
    if (problems.length) fail(problems[0]);

    if (undersized.size)
      fail(`under a thumb's size on a phone 360 CSS px wide (buttons 48 each way, texts 12): ` +
        [...undersized].map(([k, v]) => `${k} ${v}`).join("; "));

    // The console: warnings and errors only, INFO lines with ?verbose.
    const infos = consoleLines.filter((l) => / INFO /.test(l) || /^\S+ (info|log|debug): INFO/.test(l));
    const quiet = infos.filter((l) => !l.startsWith("verbose "));
    if (quiet.length) fail(`the console got ${quiet.length} INFO lines without ?verbose, the first: ${quiet[0]}`);
    if (infos.length === 0) fail("the console got no INFO line with ?verbose");

    const busiest = await ask(page, "Module.frameMs(1)") || 0;
    console.log(`browser test: passed (phone 390x844 at 3x, canvas at ${density}x; lobby ${figures.lobby} ms after opening, ` +
      `${figures.reload} ms after a reload, ${figures.warm} ms in a restarted browser with the service worker warm, ` +
      `${figures.offline} ms offline; battle ${framesAfter - framesBefore} frames in 5.5 s, ` +
      `${(moved * 100).toFixed(1)} % of the field moved; won with gold ${saved[0]}, NextLevelIndex ${saved[1]}; ` +
      `slowest lobby frame ${busiest.toFixed(1)} ms; thumb sizes held in ${walked.length} states)`);
  } finally {
    await browser.close().catch(() => {});
    server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error("browser test: FAILED: " + e.message + ` (screenshots in ${shotsDir})`);
    process.exit(1);
  },
);
