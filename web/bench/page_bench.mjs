// The browser build's figures, each beside its limit or its native peer
// measured in the same run, in Debian's chromium (headless):
// - the bytes a first visit downloads (compressed as sent) until the music
//   can play;
// - the page's load under chromium's network throttling, at 10 Mbit/s with
//   40 ms latency and at 4 Mbit/s with 80 ms, until the game runs (against
//   1 s and 2 s) and until the music can play (against 2 s and 4 s);
// - the page's load from 127.0.0.1 until the game runs, and until every
//   asset (the soundfont too) is in, against 2 s;
// - one play tick with its draw on a fixed stretch of the first level under
//   the autopilot, in the browser against the same program built natively
//   (quenby_bench_stretch), against 1.5 x native and against 1 ms;
// - the page's own frames during a level (the ticks that are due, the draw
//   and the copy to the canvas), against 1 ms.
// Each figure is also printed as "RESULT name value" for bench/run-all.
//   node web/bench/page_bench.mjs
// builds the page (scripts/build-web.sh) and the native stretch first;
// QUENBY_BENCH_NO_BUILD=1 takes them as they are, QUENBY_BENCH_NATIVE_STRETCH
// names the native program (default build/bench/quenby_bench_stretch).
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServers } from "../tests/server.mjs";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const runs = Number(process.env.QUENBY_BENCH_RUNS || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) * p)];
const nativeStretch = process.env.QUENBY_BENCH_NATIVE_STRETCH || path.join(top, "build/bench/quenby_bench_stretch");

if (!process.env.QUENBY_BENCH_NO_BUILD) {
  execFileSync(path.join(top, "scripts/build-web.sh"), { stdio: ["ignore", "ignore", "inherit"] });
  execFileSync("cmake", ["--build", path.join(top, "build"), "--target", "quenby_bench_stretch"],
               { stdio: ["ignore", "ignore", "inherit"] });
}

const chromiumPath = process.env.QUENBY_CHROMIUM ||
  execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
const servers = await startServers();
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-quic"],
});

// A first visit: the bytes on the wire, and the times until the game runs
// and until the music can play, from the start of the navigation.
async function visit(network) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  if (network) {
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: network.latencyMs,
      downloadThroughput: network.bitsPerSecond / 8, uploadThroughput: network.bitsPerSecond / 8,
    });
  }
  let bytes = 0;
  cdp.on("Network.loadingFinished", (event) => { bytes += event.encodedDataLength; });
  await page.goto(`${servers.origin}/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true, null, { timeout: 60000 });
  const game = await page.evaluate(() => window.quenbyReadyAt ?? performance.now());
  await page.waitForFunction(() => window.quenbyAudio.synthReady, null, { timeout: 60000 });
  const music = await page.evaluate(() => window.quenbyAudio.synthReadyAt ?? performance.now());
  await context.close();
  return { game, music, bytes };
}

const networks = [
  { name: "10mbit", label: "10 Mbit/s, 40 ms", bitsPerSecond: 10e6, latencyMs: 40, game: 1000, music: 2000 },
  { name: "4mbit", label: "4 Mbit/s, 80 ms", bitsPerSecond: 4e6, latencyMs: 80, game: 2000, music: 4000 },
];
const throttled = new Map();
const downloads = [];
for (const network of networks) {
  const visits = [];
  for (let i = 0; i < runs; ++i) visits.push(await visit(network));
  throttled.set(network.name, visits);
  downloads.push(...visits.map((v) => v.bytes));
}

// Page load, a fresh profile each time (nothing cached).
const ready = [], complete = [];
for (let i = 0; i < runs; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${servers.origin}/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true);
  ready.push(await page.evaluate(() => performance.now()));
  await page.waitForFunction(() => window.quenbyAudio.synthReady);
  complete.push(await page.evaluate(() => performance.now()));
  await context.close();
}

// The stretch, in the browser and natively, alternating.
const web = [], native = [];
for (let i = 0; i < runs; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${servers.origin}/bench.html`);
  await page.waitForFunction(() => window.bench !== undefined);
  // The first stretch also waits for the engine's optimising compiler.
  web.push(await page.evaluate(() => {
    window.bench._stretch_tick_and_draw_ms(3, 1200);
    return window.bench._stretch_tick_and_draw_ms(3, 1200);
  }));
  await context.close();
  native.push(Number(execFileSync(nativeStretch, ["3", "1200"])));
}

// The page's frames while a level runs.
const frames = [];
{
  const context = await browser.newContext({ viewport: { width: 1200, height: 700 } });
  const page = await context.newPage();
  await page.goto(`${servers.origin}/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true);
  await page.evaluate(() => {
    const module = window.quenbyModule;
    const frame = module._quenby_frame;
    window.frameTimes = [];
    module._quenby_frame = () => {
      const start = performance.now();
      frame();
      window.frameTimes.push(performance.now() - start);
    };
  });
  await page.keyboard.press("Space");
  await page.waitForTimeout(8000);
  frames.push(...(await page.evaluate(() => window.frameTimes)));
  await context.close();
}
await browser.close();
servers.close();

const rows = [
  ["first visit download (compressed)", median(downloads) / 1e6, "MB", 7.7, "before (7.7 MB)", "info"],
];
for (const network of networks) {
  const visits = throttled.get(network.name);
  rows.push([`game runs, ${network.label}`, median(visits.map((v) => v.game)), "ms", network.game, "limit", "limit"]);
  rows.push([`music plays, ${network.label}`, median(visits.map((v) => v.music)), "ms", network.music, "limit", "limit"]);
}
rows.push(
  ["page ready (game running)", median(ready), "ms", 2000, "limit", "limit"],
  ["page complete (soundfont in)", median(complete), "ms", 2000, "limit", "limit"],
  ["stretch tick+draw, browser", median(web), "ms", 1.5 * median(native), "1.5 x native", "limit"],
  ["stretch tick+draw, browser", median(web), "ms", 1, "limit", "limit"],
  ["page frame mean (level)", frames.reduce((a, b) => a + b, 0) / frames.length, "ms", 1, "limit", "limit"],
  ["page frame 95th percentile", percentile(frames, 0.95), "ms", 1, "limit", "limit"],
);
console.log(`${runs} runs each; native stretch ${median(native).toFixed(4)} ms; ${frames.length} page frames`);
console.log("figure                                     value          against            ratio  met");
for (const [name, value, unit, peer, against, kind] of rows) {
  const met = kind === "limit" ? (value <= peer ? "yes" : "NO") : "-";
  console.log(`${name.padEnd(42)} ${value.toFixed(4).padStart(10)} ${unit.padEnd(3)} ${against.padEnd(14)} ${peer.toFixed(4).padStart(9)} ${(value / peer).toFixed(2).padStart(6)}  ${met}`);
}
const results = {
  page_download_mb: median(downloads) / 1e6,
  page_ready_ms: median(ready),
  page_complete_ms: median(complete),
  page_stretch_ms: median(web),
  native_stretch_ms: median(native),
  page_frame_mean_ms: frames.reduce((a, b) => a + b, 0) / frames.length,
};
for (const network of networks) {
  const visits = throttled.get(network.name);
  results[`page_${network.name}_game_ms`] = median(visits.map((v) => v.game));
  results[`page_${network.name}_music_ms`] = median(visits.map((v) => v.music));
}
for (const [name, value] of Object.entries(results)) console.log(`RESULT ${name} ${value.toFixed(4)}`);
