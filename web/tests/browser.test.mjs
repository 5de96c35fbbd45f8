// The web build as a phone player meets it: the page loads in headless Chromium, a tap on Play
// starts the level, a finger carries a piece onto the slots, the page shows the heap (again after
// losing its GL context), hiding the page pauses the level, and the progress is still there after a reload (a second tab meanwhile
// reads it without writing it back).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { writeFile } from "node:fs/promises";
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

test("a touch drag carries a piece onto a slot, the page shows the heap, progress survives a reload", async () => {
  const { page, console: lines } = phone;
  const firstFrame = await open(page, server.url);
  lines.push(`first frame after ${Math.round(firstFrame)} ms`);
  const info = await request(page, "info");
  assert.deepEqual(info.screen, [780, 1688], "the canvas's backing store is its CSS size times devicePixelRatio");
  assert.equal(await active(page, "Canvas/MainMenu"), true);

  // Play, tapped as a finger would.
  const play = (await objects(page, { path: "Canvas/MainMenu/PlayButton" }))[0];
  await tap(page, await toPage(page, play.screen));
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

  const png = await page.screenshot();
  await writeFile(shot, png);
  const picture = await pictureStats(page, png);
  assert.equal(picture.width, 780, "a screenshot in device pixels");
  const aScene = (p) => p.colours >= 24 && p.commonest < 0.9;
  assert.ok(aScene(picture), `the screenshot shows a scene: ${JSON.stringify(picture)}`);

  // The browser takes the GL context away and gives it back (as a phone's may): the page draws
  // the scene again.
  await page.evaluate(async () => {
    const lose = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
    lose.loseContext();
    await new Promise((done) => setTimeout(done, 300));
    lose.restoreContext();
  });
  assert.ok(await until(() => lines.some((line) => line.includes("WebGL context was restored"))), lines.join("\n"));
  await new Promise((done) => setTimeout(done, 500));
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
  await setHidden(false);
  assert.equal(await until(() => active(page, "Canvas/PauseMenu")), true, "the level paused while the page was hidden");

  // Progress written through the store reaches IndexedDB and is read back after a reload.
  const stored = await request(page, "store", { set: { Level: 7 }, key: "Level" });
  assert.equal(stored.value, 7);
  const flushed = (p) => until(() => p.evaluate(() => !Module.thFolders["/save"].busy && !Module.thFolders["/save"].again));
  await flushed(page);

  // A second tab reads the progress but writes none back, and says so.
  const other = await phone.context.newPage();
  await open(other, server.url);
  assert.equal((await request(other, "store", { key: "Level" })).value, 7);
  const otherWarnings = (await request(other, "info")).warnings;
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
});
