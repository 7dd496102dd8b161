// SPDX-License-Identifier: MIT
// Measures the page's cold start (a fresh browser profile: nothing cached, no service worker) from opening the
// address to the lobby, on a slow link made on this computer (tools/web/slow-link.py: 10 Mbit/s, 40 ms round trip
// by default), served by tools/web/serve.py. Uses the browser test's puppeteer-core (tests/web/run installs it).
//   node tools/web/cold-start.mjs [--site DIR] [--server FILE] [--runs N] [--mbit 10] [--rtt-ms 40]
// Prints each run and the median, and the bytes each file took on the wire in the last run.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const puppeteer = createRequire(join(root, "tests/web/package.json"))("puppeteer-core");
const option = (name, fallback) => {
  const i = process.argv.indexOf("--" + name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const site = resolve(option("site", join(root, "build-web/site")));
const server = resolve(option("server", join(root, "tools/web/serve.py")));
const runs = Number(option("runs", 3));

function start(command, args, pattern) {
  const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((ok, no) => {
    let text = "";
    const look = (chunk) => {
      text += chunk;
      const found = text.match(pattern);
      if (found) ok({ child, port: Number(found[1]) });
    };
    child.stdout.on("data", look);
    child.stderr.on("data", look);
    child.on("exit", () => no(new Error(`${command} ${args.join(" ")} ended: ${text}`)));
  });
}

const serving = await start("python3", [server, site, "0", "127.0.0.1"], /listening on [\d.]+:(\d+)/);
const link = await start("python3", [join(root, "tools/web/slow-link.py"), "0", String(serving.port),
  "--mbit", option("mbit", "10"), "--rtt-ms", option("rtt-ms", "40")], /listening on [\d.]+:(\d+)/);
const times = [];
let wire = {};
try {
  for (let run = 0; run < runs; run++) {
    const profile = mkdtempSync(join(tmpdir(), "deckguard-cold-"));
    const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--mute-audio"];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      userDataDir: profile, args, headless: true });
    try {
      const page = await browser.newPage();
      await page.setViewport({ width: 360, height: 780, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      const client = await page.target().createCDPSession();
      await client.send("Network.enable");
      wire = {};
      const names = {};
      client.on("Network.responseReceived", (e) => { names[e.requestId] = new URL(e.response.url).pathname; });
      client.on("Network.loadingFinished", (e) => {
        const name = names[e.requestId] || "?";
        wire[name] = (wire[name] || 0) + e.encodedDataLength;
      });
      const opened = Date.now();
      await page.goto(`http://localhost:${link.port}/`, { waitUntil: "domcontentloaded", timeout: 120000 });
      for (;;) {
        const scene = await page.evaluate(() => (typeof Module !== "undefined" && Module.calledRun ? Module.scene() : ""));
        if (scene === "Lobby") break;
        if (Date.now() - opened > 120000) throw new Error("no lobby within 120 s");
        await new Promise((ok) => setTimeout(ok, 50));
      }
      times.push(Date.now() - opened);
      console.log(`run ${run + 1}: lobby ${times.at(-1)} ms after opening`);
      await new Promise((ok) => setTimeout(ok, 4000));  // what loads after the lobby (the offline copy), counted too
    } finally {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    }
  }
} finally {
  serving.child.kill();
  link.child.kill();
}
times.sort((a, b) => a - b);
console.log(`median: ${times[Math.floor(times.length / 2)]} ms to the lobby (${runs} cold starts)`);
console.log("bytes on the wire in the last run (the page's own requests): " +
  Object.entries(wire).map(([k, v]) => `${k} ${v}`).join(", "));
