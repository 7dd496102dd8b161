// The browser test: plays the page in Debian's chromium, headless, from loading to a running battle.
//   node play.mjs SITE_DIR SHOTS_DIR
// Serves SITE_DIR itself on a free local port, opens the page, waits for the lobby, clicks BATTLE, then a hero on
// the offer board, and checks that the battle runs: the frame counter moves, the field moves between two
// screenshots, and the screenshots show what a player sees (their pixels, not merely that they exist).
// Every screenshot is kept in SHOTS_DIR. Exits 1 with one line saying what went wrong.
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync, existsSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { inflateSync } from "node:zlib";
import puppeteer from "puppeteer-core";

const [siteDir, shotsDir] = process.argv.slice(2).map((p) => resolve(p));
if (!siteDir || !shotsDir) {
  console.error("usage: node play.mjs SITE_DIR SHOTS_DIR");
  process.exit(2);
}
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const width = 405, height = 720, ratio = 2;  // a phone held upright, at twice the CSS pixel density

function fail(why) {
  throw new Error(why);
}

// A static server for the page (wasm needs its MIME type for streaming compilation).
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
function serve(dir) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = join(dir, path.endsWith("/") ? path + "index.html" : path);
    if (!file.startsWith(dir) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream" });
    res.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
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
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function main() {
  mkdirSync(shotsDir, { recursive: true });
  const server = await serve(siteDir);
  const profile = mkdtempSync(join(tmpdir(), "deckguard-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--mute-audio"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: chromium, userDataDir: profile, args, headless: true });
  const problems = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    page.on("pageerror", (e) => problems.push("page error: " + e.message));
    const url = `http://127.0.0.1:${server.address().port}/`;
    const opened = Date.now();
    await page.goto(url, { waitUntil: "load", timeout: 60000 });

    // Polls the running game until test() holds; fails with what the page shows otherwise.
    const game = (expr) => page.evaluate(`(typeof Module !== "undefined" && Module.calledRun) ? (${expr}) : null`);
    async function until(what, expr, test, seconds) {
      for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
        if (problems.length) fail(problems[0]);
        const value = await game(expr);
        if (test(value)) return value;
      }
      const status = await page.evaluate(() => document.getElementById("status").textContent);
      fail(`no ${what} within ${seconds} s` + (status ? ` (the page says: ${status})` : ""));
    }
    const shot = async (name) => {
      const png = await page.screenshot({ type: "png" });
      writeFileSync(join(shotsDir, name + ".png"), png);
      return decodePng(png);
    };

    await until("lobby", "Module.scene()", (s) => s === "Lobby", 60);
    const lobbyMs = Date.now() - opened;
    const battle = await until("BATTLE button", "Module.locate('PlayButton')", Boolean, 10);
    await sleep(1000);  // the lobby's opening tweens settle
    const lobby = await shot("lobby");
    if (image.colours(lobby) < 40) fail(`the lobby screenshot is nearly blank (${image.colours(lobby)} colours)`);
    const button = image.mean(lobby, battle.x, battle.y, 10);
    if (!greenish(button)) fail(`the BATTLE button is not green on the screenshot (rgb ${button})`);

    await page.mouse.click(battle.x, battle.y);
    await until("battle scene after clicking BATTLE", "Module.scene()", (s) => s === "Game", 20);
    const hero = await until("hero offer", "Module.locate('OfferSlot0')", Boolean, 20);
    await sleep(1000);  // the board has slid in
    const offer = await shot("offer");
    const card = image.mean(offer, hero.x, hero.y, 20);
    if (image.colours(offer) < 40 || card.every((v) => v < 40))
      fail(`the hero offer does not show on the screenshot (card rgb ${card})`);

    await page.mouse.click(hero.x, hero.y);
    await until("offer board closing after picking a hero", "Module.locate('OfferSlot0') === null", Boolean, 10);
    const framesBefore = await game("Module.frames()");
    await sleep(4000);  // the first wave walks in
    const first = await shot("battle-1");
    await sleep(1500);
    const second = await shot("battle-2");
    const framesAfter = await game("Module.frames()");
    if (await game("Module.scene()") !== "Game") fail("the battle scene ended early");
    if (!(framesAfter - framesBefore >= 30)) fail(`the battle ran only ${framesAfter - framesBefore} frames in 5.5 s`);
    // The field between the top bar and the fortress: units walk and shots fly there.
    const moved = image.changed(first, second, 100, 480);
    if (moved < 0.002) fail(`nothing moved on the field in 1.5 s (${(moved * 100).toFixed(2)} % of pixels changed)`);
    if (image.colours(second) < 40) fail("the battle screenshot is nearly blank");
    // Beside the road, left of the field: the first arena's meadow, no longer covered by the offer board.
    const meadow = image.mean(second, 40, 450, 12);
    if (!greenish(meadow)) fail(`the battle field is not showing beside the road (rgb ${meadow})`);
    if (problems.length) fail(problems[0]);
    const busiest = await game("Module.frameMs(1)");
    console.log(`browser test: passed (lobby ${lobbyMs} ms after opening, battle ${framesAfter - framesBefore} frames ` +
      `in 5.5 s, ${(moved * 100).toFixed(1)} % of the field moved, slowest battle frame ${busiest.toFixed(1)} ms, ` +
      `field rgb ${meadow})`);
  } finally {
    await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error("browser test: FAILED: " + e.message + ` (screenshots in ${shotsDir})`);
    process.exit(1);
  },
);
