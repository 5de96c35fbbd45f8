// The web build as a phone player meets it: the page loads in headless Chromium, the first tap
// (on Play) starts the sound and the level, a finger carries a piece onto the slots, the page
// shows the heap (again after losing its GL context), hiding the page pauses the level, progress
// is still there after a reload, even one right after the change (a second tab meanwhile reads it
// without writing it back), the manifest and its icons hold, and after one visit the page loads
// and plays with the server stopped (and asks to be held upright when turned), and a new build
// takes over only on the visit after the one that fetched it.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync } from "node:fs";
import { cp, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launch, open, pageDir, phonePage, request, serve, tap, toPage, touchDrag, until } from "./page.mjs";

let server, browser, phone;
const shot = process.env.TENHEAP_WEB_SCREENSHOT || join(pageDir, "browser-test.png");

before(async () => {
  assert.ok(existsSync(join(pageDir, "index.html")), `no page in ${pageDir}: build it with tools/web.sh`);
  server = await serve(pageDir);
  browser = await launch();
  phone = await phonePage(browser);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const objects = async (page, keys) => (await request(page, "find", keys)).objects;
const active = async (page, path) => (await request(page, "ui", { object: path })).active;
const slotted = async (page) => {
  const out = [];
  for (const slot of ["Slots/Slot1", "Slots/Slot2", "Slots/Slot3"])
    out.push((await request(page, "get", { object: slot, component: "Slot", field: "thisSlotsObject" })).value);
  return out;
};

// The decoded screenshot's colours, counted in the browser itself (no image library here).
async function pictureStats(page, png) {
  const blank = await page.context().newPage();
  const stats = await blank.evaluate(async (b64) => {
    const image = new Image();
    image.src = "data:image/png;base64," + b64;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext("2d");
    g.drawImage(image, 0, 0);
    const { data } = g.getImageData(0, 0, image.width, image.height);
    const colours = new Map();
    for (let i = 0; i < data.length; i += 4) {
      const key = ((data[i] >> 4) << 8) | ((data[i + 1] >> 4) << 4) | (data[i + 2] >> 4);
      colours.set(key, (colours.get(key) || 0) + 1);
    }
    const pixels = data.length / 4;
    const commonest = Math.max(...colours.values());
    return { width: image.width, height: image.height, colours: colours.size, commonest: commonest / pixels };
  }, png.toString("base64"));
  await blank.close();
  return stats;
}

const audioState = (page) => page.evaluate(() => Module.thAudio && Module.thAudio.context.state);

// The music loop the page's mixer is told to play: 0 none, 1 the menu's, 2 the level's.
const musicHeard = (page) => page.evaluate(() => Module.thAudio.music);

// The loudest sample the page's mixer puts out over `ms`, read by an analyser on its output.
const loudest = (page, ms = 1000) =>
  page.evaluate(async (ms) => {
    const { context, node } = Module.thAudio;
    const analyser = context.createAnalyser();
    analyser.fftSize = 4096;
    node.connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    let peak = 0;
    for (const end = performance.now() + ms; performance.now() < end; ) {
      await new Promise((done) => setTimeout(done, 25));
      analyser.getFloatTimeDomainData(samples);
      for (const x of samples) peak = Math.max(peak, Math.abs(x));
    }
    node.disconnect(analyser);
    return peak;
  }, ms);

// Taps Play (unless `tapped` says a finger has done so), waits for the heap and carries a piece
// onto a slot; resolves to the piece's path.
async function playAPiece(page, lines, { tapped = false } = {}) {
  const play = (await objects(page, { path: "Canvas/MainMenu/PlayButton" }))[0];
  if (!tapped) await tap(page, await toPage(page, play.screen));
  assert.equal(await until(async () => !(await active(page, "Canvas/MainMenu"))), true, "Play left the main menu");
  // The heap is dropped into view and the loading cover goes away within two seconds.
  await new Promise((done) => setTimeout(done, 2500));
  const pieces = await objects(page, { tag: "Number" });
  assert.ok(pieces.length > 0, "the level has pieces");

  // The pieces nearest the camera are the likeliest to lie on top; the first one that a finger
  // can reach is carried to the slot area.
  const slotArea = (await objects(page, { path: "SlotArea" }))[0];
  const to = await toPage(page, slotArea.screen);
  const candidates = [...pieces].sort((a, b) => a.screen[2] - b.screen[2]).slice(0, 5);
  let placed = null;
  for (const piece of candidates) {
    const now = (await objects(page, { object: piece.id }))[0];
    await touchDrag(page, await toPage(page, now.screen), to);
    placed = await until(async () => (await slotted(page)).includes(now.path) && now.path, 4000);
    if (placed) break;
  }
  assert.ok(placed, "a dragged piece came to lie on a slot; console:\n" + lines.join("\n"));
  assert.ok(
    lines.some((line) => line.includes(`placed ${placed} (`)),
    "the placement is told on the console:\n" + lines.join("\n"),
  );
  return placed;
}

test("a touch drag carries a piece onto a slot, the page shows the heap, progress survives a reload", async () => {
  const { page, console: lines } = phone;
  const firstFrame = await open(page, server.url);
  lines.push(`first frame after ${Math.round(firstFrame)} ms`);
  const info = await request(page, "info");
  assert.deepEqual(info.screen, [780, 1688], "the canvas's backing store is its CSS size times devicePixelRatio");
  assert.equal(await active(page, "Canvas/MainMenu"), true);

  // A phone's browser keeps the page's audio off until a gesture: the end of a touch is one, its
  // start is not. (Headless Chromium starts audio at once, so the page's audio is held as a
  // phone's would be until the first tap, on Play.)
  await page.evaluate(() => Module.thAudio.context.suspend());
  assert.equal(await musicHeard(page), 1, "the menu's music waits for the first tap");
  const play = (await objects(page, { path: "Canvas/MainMenu/PlayButton" }))[0];
  const at = await toPage(page, play.screen);
  const finger = await page.context().newCDPSession(page);
  const touch = (type, points) => finger.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  await touch("touchStart", [{ x: at.x, y: at.y, id: 1 }]);
  await new Promise((done) => setTimeout(done, 150));
  assert.equal(await audioState(page), "suspended", "the touch's start does not start the sound");
  await touch("touchEnd", []);
  await finger.detach();
  assert.equal(await until(async () => (await audioState(page)) === "running"), true, "the end of the first tap started it");
  assert.equal(await page.evaluate(() => Module.thAudio.node instanceof AudioWorkletNode), true, "mixed in a worklet");
  await playAPiece(page, lines, { tapped: true });

  const png = await page.screenshot();
  await writeFile(shot, png);
  const picture = await pictureStats(page, png);
  assert.equal(picture.width, 780, "a screenshot in device pixels");
  const aScene = (p) => p.colours >= 24 && p.commonest < 0.9;
  assert.ok(aScene(picture), `the screenshot shows a scene: ${JSON.stringify(picture)}`);

  // The browser takes the GL context away and gives it back (as a phone's may): meanwhile the
  // level's time stands still and the page says why; then play goes on and the scene is drawn
  // again.
  // The extension is kept: a lost context gives none.
  const lose = (how) =>
    page.evaluate((h) => {
      window.loser ??= document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
      window.loser[h]();
    }, how);
  const gameTime = async () => (await request(page, "info")).time;
  const notice = () => page.evaluate(() => getComputedStyle(document.getElementById("notice")).display !== "none");
  await lose("loseContext");
  assert.ok(await until(() => lines.some((line) => line.includes("WebGL context was lost"))), lines.join("\n"));
  const stopped = await gameTime();
  await new Promise((done) => setTimeout(done, 400));
  assert.equal(await gameTime(), stopped, "the game's time stands still without a context");
  assert.equal(await notice(), true, "the page says what happened");
  await lose("restoreContext");
  assert.ok(await until(() => lines.some((line) => line.includes("WebGL context was restored"))), lines.join("\n"));
  assert.ok(await until(async () => (await gameTime()) > stopped + 0.2), "the game's time runs again");
  assert.equal(await notice(), false, "the notice is gone");
  const redrawn = await pictureStats(page, await page.screenshot());
  assert.ok(aScene(redrawn), `drawn again after the context came back: ${JSON.stringify(redrawn)}`);

  // Hiding the page (another app comes to the front) opens the pause panel.
  const setHidden = (hidden) =>
    page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
  await setHidden(true);
  assert.equal(await until(async () => (await audioState(page)) === "suspended"), true, "no sound while hidden");
  await setHidden(false);
  assert.equal(await until(() => active(page, "Canvas/PauseMenu")), true, "the level paused while the page was hidden");
  assert.equal(await until(async () => (await audioState(page)) === "running"), true, "the sound is back");

  // The level's music plays under the pause panel, where no effect sounds; with the music setting
  // off, after its fade, the page is silent.
  assert.equal(await musicHeard(page), 2, "the level's music in a level");
  const withMusic = await loudest(page);
  assert.ok(withMusic > 0.003, `the music is heard: peak ${withMusic}`);
  const toggleMusic = () => request(page, "call", { object: "Canvas/Options", op: "ToggleMusic" });
  await toggleMusic();
  assert.equal(await musicHeard(page), 0, "the music setting is off");
  await new Promise((done) => setTimeout(done, 1000));
  assert.equal(await loudest(page), 0, "silent with the music off and no effect playing");
  await toggleMusic();
  assert.equal(await musicHeard(page), 2);

  // Progress written through the store reaches IndexedDB and is read back after a reload.
  const stored = await request(page, "store", { set: { Level: 7 }, key: "Level" });
  assert.equal(stored.value, 7);
  const flushed = (p) => until(() => p.evaluate(() => !Module.thFolders["/save"].busy && !Module.thFolders["/save"].again));
  await flushed(page);

  // A second tab reads the progress but writes none back, and says so.
  const other = await phone.context.newPage();
  await open(other, server.url);
  assert.equal((await request(other, "store", { key: "Level" })).value, 7);
  const otherInfo = await request(other, "info");
  assert.deepEqual(otherInfo.store, { persistent: false, pending: 0, problem: "the game is open in another tab" });
  const otherWarnings = otherInfo.warnings;
  assert.ok(
    otherWarnings.includes("Progress cannot be saved: the game is open in another tab"),
    "the second tab warns: " + JSON.stringify(otherWarnings),
  );
  await request(other, "store", { set: { Level: 42 } });
  await flushed(other);
  await other.close();

  await open(page);
  const back = await request(page, "store", { key: "Level" });
  assert.deepEqual([back.present, back.value], [true, 7], "the stored level is still there after a reload");
  assert.deepEqual((await request(page, "info")).warnings, [], "the reloaded page writes the progress again");

  // A reload right after a change, before IndexedDB could have stored it, keeps it.
  await request(page, "store", { set: { Level: 8 } });
  await open(page);
  assert.equal((await request(page, "store", { key: "Level" })).value, 8, "the change made just before the reload");
});

test("the manifest makes an installable app and its icons load", async () => {
  const { page } = phone;
  const found = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const response = await fetch(link.href);
    const manifest = await response.json();
    const icons = [];
    for (const icon of manifest.icons) {
      const image = new Image();
      image.src = new URL(icon.src, link.href).href;
      await image.decode();
      icons.push({ ...icon, loaded: `${image.naturalWidth}x${image.naturalHeight}` });
    }
    return { type: response.headers.get("Content-Type"), manifest, icons };
  });
  const { manifest, icons } = found;
  assert.equal(found.type, "application/manifest+json");
  assert.deepEqual(
    [manifest.name, manifest.short_name, manifest.display, manifest.orientation, manifest.start_url],
    ["tenheap", "tenheap", "standalone", "portrait", "./"],
  );
  for (const colour of [manifest.theme_color, manifest.background_color]) assert.match(colour, /^#[0-9a-f]{6}$/);
  for (const icon of icons) assert.equal(icon.loaded, icon.sizes, `${icon.src} is as big as it says`);
  for (const size of ["192x192", "512x512"])
    for (const purpose of ["any", "maskable"])
      assert.ok(icons.some((i) => i.sizes === size && i.purpose === purpose && i.type === "image/png"), `a ${purpose} icon of ${size}`);
});

test("after one visit the page loads and plays with the server stopped", async () => {
  const { page, console: lines } = phone;
  // The service worker has this build in its cache once it is active.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await server.close();
  lines.length = 0;
  await open(page);
  assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true, "served by the worker");
  await playAPiece(page, lines);

  // Turned on its side, the phone is asked to turn back, and the level waits meanwhile.
  const prompt = () => page.evaluate(() => getComputedStyle(document.getElementById("turn")).display !== "none");
  assert.equal(await prompt(), false);
  await page.setViewportSize({ width: 844, height: 390 });
  assert.equal(await until(prompt), true, "the prompt to turn the phone");
  assert.equal(await until(() => active(page, "Canvas/PauseMenu")), true, "the level paused");
  await page.setViewportSize({ width: 390, height: 844 });
  assert.equal(await until(async () => !(await prompt())), true, "upright again: no prompt");
});

// A new build on the server: the open page keeps the build it runs, the new one is fetched
// beside it and takes over once no page runs the old one, and the old copy goes.
test("a new build takes over on the visit after the one that fetched it", async () => {
  const next = await mkdtemp(join(tmpdir(), "tenheap-next-"));
  let host, context;
  try {
    // The next build: the same files but a page with a mark, and its service worker's list.
    await cp(pageDir, next, { recursive: true, filter: (f) => !/\/(CMakeFiles|pack)$|\.(br|gz)$/.test(f) });
    const page2 = (await readFile(join(next, "index.html"), "utf8")).replace("<title>", '<meta name="build" content="next">\n<title>');
    await writeFile(join(next, "index.html"), page2);
    const hash = createHash("sha256").update(page2).digest("hex").slice(0, 16);
    const worker = (await readFile(join(next, "sw.js"), "utf8"))
      .replace(/const VERSION = "[0-9a-f]+"/, 'const VERSION = "0123456789abcdef"')
      .replace(/"index.html": "[0-9a-f]+"/, `"index.html": "${hash}"`);
    await writeFile(join(next, "sw.js"), worker);

    host = await serve(pageDir);
    context = (await phonePage(browser)).context;
    const build = (p) => p.evaluate(() => document.querySelector('meta[name="build"]')?.content || "first");
    const caches = (p) => p.evaluate(async () => (await globalThis.caches.keys()).sort());
    let page = context.pages()[0];
    await open(page, host.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const first = await caches(page);
    assert.equal(first.length, 1);

    await host.close();
    host = await serve(next, host.port);
    await open(page);
    assert.equal(await build(page), "first", "the open page keeps its build");
    assert.equal(await until(() => page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration()).waiting), 20000), true, "the next build is fetched");
    assert.deepEqual(await caches(page), [...first, "tenheap-0123456789abcdef"].sort(), "beside the first");

    // The next visit, no page of the old build open.
    await page.close();
    page = await context.newPage();
    await open(page, host.url);
    assert.equal(await build(page), "next");
    assert.deepEqual(await until(async () => (await caches(page)).length === 1 && caches(page)), ["tenheap-0123456789abcdef"], "the old copy is gone");
  } finally {
    await context?.close();
    await host?.close();
    await rm(next, { recursive: true, force: true });
  }
});

