// Figures of the web build in headless Chromium, measured through Chromium's own DevTools
// protocol (Lighthouse is not one of the project's tools: see docs/web.md):
//   node measure.mjs bytes
//       each file the page loads: raw, .gz and .br as built, and the bytes sent over the wire on
//       a cold load (brotli where the browser takes it)
//   node measure.mjs load [RUNS, default 3]
//       the time from the start of the page load to the game's first frame, cold (nothing
//       cached) and warm (the service worker's copy), on DevTools' slow-4G profile (562.5 ms
//       round trip, 1.47 Mbit/s down, 675 kbit/s up: the figures Lighthouse's DevTools
//       throttling applies for its mobile preset) with the CPU four times slower
//   node measure.mjs fps [SECONDS, default 5] [WIDTHxHEIGHT@RATIO, default 390x844@3] [LEVEL...]
//       game frames per second and the animation-frame interval on the main menu and in each
//       LEVEL (default 50 100), 3 seconds after its start (the heap still falling) and 20 seconds
//       after it (at rest), on the machine's WebGL (software here)
// TENHEAP_WEB_DIR picks another built page (say, an older build for a before/after).
import { existsSync, statSync } from "node:fs";
import { launch, open, pageDir, phonePage, request, serve, tap, toPage } from "./page.mjs";

const [what = "bytes", ...rest] = process.argv.slice(2);
const kib = (n) => (n / 1024).toFixed(1).padStart(8);
const slow4g = { offline: false, latency: 562.5, downloadThroughput: (1474.56 * 1024) / 8, uploadThroughput: (675 * 1024) / 8 };
const loaded = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest", "sw.js", "icon-192.png"];

const server = await serve(pageDir);
const browser = await launch();
try {
  if (what === "bytes") await bytes();
  else if (what === "load") await load(Number(rest[0] || 3));
  else if (what === "fps") await fps(Number(rest[0] || 5), rest[1] || "390x844@3", rest.slice(2).map(Number));
  else throw new Error(`unknown measurement "${what}": bytes, load or fps`);
} finally {
  await browser.close();
  await server.close();
}

async function bytes() {
  const sizeOf = (name) => (existsSync(`${pageDir}/${name}`) ? statSync(`${pageDir}/${name}`).size : NaN);
  const { page } = await phonePage(browser);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  const urls = new Map();
  const wire = new Map();
  cdp.on("Network.responseReceived", (e) => urls.set(e.requestId, e.response.url));
  cdp.on("Network.loadingFinished", (e) => wire.set(urls.get(e.requestId), e.encodedDataLength));
  await open(page, server.url);
  console.log(`${"file".padEnd(22)}      raw KiB   gzip KiB  brotli KiB   sent KiB`);
  const totals = [0, 0, 0, 0];
  const sent = (name) => [...wire].filter(([url]) => new URL(url).pathname.slice(1) === (name === "index.html" ? "" : name)).reduce((a, [, n]) => a + n, 0);
  for (const name of loaded) {
    const row = [sizeOf(name), sizeOf(name + ".gz"), sizeOf(name + ".br"), sent(name)];
    row.forEach((n, i) => (totals[i] += Number.isNaN(n) ? row[0] : n));
    console.log(`${name.padEnd(22)} ${row.map(kib).join("   ")}`);
  }
  console.log(`${"all".padEnd(22)} ${totals.map(kib).join("   ")}`);
  console.log(`sent over the wire on a cold load, every request: ${kib([...wire.values()].reduce((a, b) => a + b, 0))} KiB`);
}

async function throttled(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", slow4g);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  return cdp;
}

async function load(runs) {
  const cold = [], warm = [];
  for (let i = 0; i < runs; ++i) {
    const { context, page } = await phonePage(browser);
    await throttled(page);
    cold.push(await open(page, server.url));
    const ends = await page.evaluate(() =>
      Object.fromEntries(performance.getEntriesByType("resource").map((e) => [new URL(e.name).pathname.slice(1), Math.round(e.responseEnd)])));
    console.log(`  cold load ${i + 1}: files in at ${JSON.stringify(ends)} ms`);
    // The service worker has its copy once it is active; the next load is served from it.
    await page.evaluate(() => typeof keepOffline === "function" && navigator.serviceWorker.ready);
    warm.push(await open(page));
    await context.close();
  }
  const say = (name, ms) => console.log(`${name}: first frame ${ms.map((m) => (m / 1000).toFixed(2)).join(", ")} s (median ${(ms.sort((a, b) => a - b)[ms.length >> 1] / 1000).toFixed(2)} s)`);
  console.log("slow 4G (562.5 ms, 1.47 Mbit/s), CPU 4x slower:");
  say("cold", cold);
  say("warm", warm);
}

async function fps(seconds, size, levels) {
  const [, width, height, ratio] = size.match(/^(\d+)x(\d+)@([\d.]+)$/).map(Number);
  const { page } = await phonePage(browser, { width, height, ratio });
  await open(page, server.url);
  const info = await request(page, "info");
  console.log(`viewport ${width}x${height} CSS pixels at ${ratio}x; the game draws ${info.screen.join("x")} pixels`);

  // Animation-frame intervals as the page sees them, and the game's own frames over the same time.
  const sample = () =>
    page.evaluate(async (ms) => {
      const gaps = [];
      let last = performance.now();
      await new Promise((done) => {
        const end = last + ms;
        const step = (t) => {
          gaps.push(t - last);
          last = t;
          if (t < end) requestAnimationFrame(step);
          else done();
        };
        requestAnimationFrame(step);
      });
      gaps.shift();
      gaps.sort((a, b) => a - b);
      const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
      return { mean, median: gaps[gaps.length >> 1], p95: gaps[Math.floor(gaps.length * 0.95)] };
    }, seconds * 1000);
  const measured = async () => {
    const before = await request(page, "info");
    const drawn = await page.evaluate(() => Module.thDrawn);
    const start = Date.now();
    const s = await sample();
    const after = await request(page, "info");
    const ms = Date.now() - start;
    const drawnNow = await page.evaluate(() => Module.thDrawn);
    const canvas = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
    // A page that draws every frame counts none.
    const drawnRate = drawn === undefined ? NaN : ((drawnNow - drawn) * 1000) / ms;
    return { ...s, game: ((after.frame - before.frame) * 1000) / ms, drawn: drawnRate, canvas };
  };
  const say = (what, s) =>
    console.log(`${what}: ${s.game.toFixed(1)} game frames/s, ${Number.isNaN(s.drawn) ? "every one" : s.drawn.toFixed(1) + "/s"} drawn; animation frames: mean ${s.mean.toFixed(2)} ms, median ${s.median.toFixed(2)}, p95 ${s.p95.toFixed(2)}; canvas ${s.canvas.join("x")} at the end`);
  say("main menu", await measured());
  for (const level of levels.length ? levels : [50, 100]) {
    if (!(await request(page, "ui", { object: "Canvas/MainMenu" })).active) {
      await request(page, "store", { set: { Level: level } });
      await open(page);
    } else {
      await request(page, "store", { set: { Level: level } });
    }
    const play = (await request(page, "find", { path: "Canvas/MainMenu/PlayButton" })).objects[0];
    await tap(page, await toPage(page, play.screen));
    await new Promise((done) => setTimeout(done, 3000));
    say(`level ${level}, the heap falling`, await measured());
    // By then the heap has come to rest: only the clock's label changes.
    await new Promise((done) => setTimeout(done, 12000));
    say(`level ${level}, at rest`, await measured());
  }
}
