// The built page in headless Chromium: the project's static server on the loopback address, the browser from
// the system (never a downloaded one), the game's request hook and touches sent as a finger would.
import { spawn } from "node:child_process";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";

const here = new URL(".", import.meta.url).pathname;
// The folder that tools/web.sh builds the page into.
export const pageDir = resolve(process.env.TENHEAP_WEB_DIR || join(here, "../../build-web/web"));
export const chromiumPath = process.env.TENHEAP_CHROMIUM || "/usr/bin/chromium";

const serveScript = resolve(here, "../../tools/web_serve.py");

// Serves `dir` on 127.0.0.1 as tools/web.sh serve does (tools/web_serve.py: the compressed copies,
// the page's types and cache headers), at `port` or a free one; resolves to { url, port, close }.
export async function serve(dir, port = 0) {
  const child = spawn(serveScript, [dir, "--port", String(port)], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((done, failed) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const found = out.match(/serving (http:\S+)/);
      if (found) done(found[1]);
    });
    child.once("exit", (code) => failed(new Error(`${serveScript} ended (${code}) before serving`)));
  });
  return {
    url,
    port: Number(new URL(url).port),
    close: () =>
      new Promise((done) => {
        if (child.exitCode !== null) return done();
        child.once("exit", () => done());
        child.kill();
      }),
  };
}

// TENHEAP_CHROMIUM_FLAGS adds flags (space-separated), for measuring with another WebGL backend.
export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      ...(process.env.TENHEAP_CHROMIUM_FLAGS || "").split(" ").filter(Boolean),
    ],
  });
}

// A phone in portrait with a touch screen: by default 390 x 844 CSS pixels at a devicePixelRatio
// of 2.
export async function phonePage(browser, { width = 390, height = 844, ratio = 2 } = {}) {
  const context = await browser.newContext({
    viewport: { width, height },
    deviceScaleFactor: ratio,
    isMobile: true,
    hasTouch: true,
  });
  const page = await context.newPage();
  const console = [];
  page.on("console", (message) => console.push(message.text()));
  page.on("pageerror", (error) => console.push("page error: " + error.message));
  return { context, page, console };
}

// Loads (or reloads) the page and waits for the game's first frame.
export async function open(page, url) {
  if (url) await page.goto(url);
  else await page.reload();
  await page.waitForFunction(() => window.Module && Module.firstFrameMs !== undefined, null, {
    timeout: 60000,
  });
  return page.evaluate(() => Module.firstFrameMs);
}

// One request of the automation driver (docs/driver.md); an error answer throws.
export async function request(page, cmd, keys = {}) {
  const line = JSON.stringify({ cmd, ...keys });
  const answer = JSON.parse(
    await page.evaluate((l) => Module.ccall("tenheap_request", "string", ["string"], [l]), line),
  );
  if (answer.error) throw new Error(`${line}: ${answer.error}`);
  return answer;
}

// A point of the driver's screen (the game's pixels from the bottom-left, `screen` of `info`; the
// canvas may be drawn at fewer) in the page's CSS pixels.
export async function toPage(page, [x, y]) {
  const [width, height] = (await request(page, "info")).screen;
  return page.evaluate(
    ([x, y, width, height]) => {
      const r = document.getElementById("canvas").getBoundingClientRect();
      return { x: r.left + (x * r.width) / width, y: r.top + ((height - y) * r.height) / height };
    },
    [x, y, width, height],
  );
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// A finger: down at `from`, slides to `to` in steps, rests there, and lifts (page CSS pixels).
export async function touchDrag(page, from, to, { steps = 12, stepMs = 30, holdMs = 800 } = {}) {
  const cdp = await page.context().newCDPSession(page);
  const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from) });
  await pause(150);
  for (let i = 1; i <= steps; ++i) {
    const t = i / steps;
    const p = { x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(p) });
    await pause(stepMs);
  }
  await pause(holdMs);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

export async function tap(page, at) {
  await touchDrag(page, at, at, { steps: 1, stepMs: 0, holdMs: 80 });
}

// Polls `probe` until it gives a truthy value or `ms` pass; resolves to the last value.
export async function until(probe, ms = 5000, every = 100) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value || Date.now() > end) return value;
    await pause(every);
  }
}
