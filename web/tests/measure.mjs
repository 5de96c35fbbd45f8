// Figures of the web build in headless Chromium: what the page loads (raw and gzipped), the time
// from the start of the page load to the game's first frame, and the game's frame rate with the
// animation-frame interval on the main menu and in a level (Chromium's software WebGL here).
//   node measure.mjs [SECONDS per sample, default 5] [WIDTHxHEIGHT@RATIO, default 390x844@2]
import { gzipSync } from "node:zlib";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { launch, open, pageDir, phonePage, request, serve, tap, toPage } from "./page.mjs";

const seconds = Number(process.argv[2] || 5);
const [, width, height, ratio] = (process.argv[3] || "390x844@2").match(/^(\d+)x(\d+)@([\d.]+)$/).map(Number);
const server = await serve(pageDir);
const browser = await launch();
try {
  const { page } = await phonePage(browser, { width, height, ratio });
  console.log(`viewport ${width}x${height} CSS pixels at ${ratio}x: ${width * ratio}x${height * ratio} pixels`);
  const firstFrame = await open(page, server.url);

  let raw = 0, zipped = 0;
  for (const [path, size] of [...server.bytes].sort()) {
    const z = gzipSync(await readFile(join(pageDir, path)), { level: 9 }).length;
    raw += size;
    zipped += z;
    console.log(`${path.padEnd(16)} ${(size / 1024).toFixed(0).padStart(7)} KiB  gzipped ${(z / 1024).toFixed(0).padStart(6)} KiB`);
  }
  console.log(`${"all".padEnd(16)} ${(raw / 1024).toFixed(0).padStart(7)} KiB  gzipped ${(zipped / 1024).toFixed(0).padStart(6)} KiB`);
  console.log(`first frame ${firstFrame.toFixed(0)} ms after the page load started`);

  // Animation-frame intervals as the page sees them, and the game's own time per frame.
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
      return { frames: gaps.length, mean, median: gaps[gaps.length >> 1], p95: gaps[Math.floor(gaps.length * 0.95)] };
    }, seconds * 1000);
  // The game's own frames over the same time, from the driver's frame count.
  const measured = async () => {
    const before = (await request(page, "info")).frame;
    const start = Date.now();
    const s = await sample();
    const frames = (await request(page, "info")).frame - before;
    return { ...s, game: (frames * 1000) / (Date.now() - start) };
  };
  const say = (what, s) =>
    console.log(`${what}: ${s.game.toFixed(1)} game frames per second; animation frames: interval mean ${s.mean.toFixed(2)} ms, median ${s.median.toFixed(2)}, p95 ${s.p95.toFixed(2)}`);
  say("main menu", await measured());
  const play = (await request(page, "find", { path: "Canvas/MainMenu/PlayButton" })).objects[0];
  await tap(page, await toPage(page, play.screen));
  await new Promise((done) => setTimeout(done, 2500));
  say("level", await measured());
} finally {
  await browser.close();
  await server.close();
}
