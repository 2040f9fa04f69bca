// The browser build's figures, each beside its limit or its native peer
// measured in the same run, in Debian's chromium (headless):
// - the page's load from 127.0.0.1 until the game runs, and until every
//   asset (the soundfont too) is in, against 2 s;
// - one play tick with its draw on a fixed stretch of the first level under
//   the autopilot, in the browser against the same program built natively
//   (build/bench/quenby_bench_stretch), and against 1 ms;
// - the page's own frames during a level (the ticks that are due, the draw
//   and the copy to the canvas), against 1 ms.
//   node bench/page_bench.mjs            (after scripts/build-web.sh)
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServers } from "../tests/server.mjs";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const runs = Number(process.env.QUENBY_BENCH_RUNS || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) * p)];

const chromiumPath = process.env.QUENBY_CHROMIUM ||
  execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
const servers = await startServers();
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-quic"],
});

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
  native.push(Number(execFileSync(path.join(top, "build/bench/quenby_bench_stretch"), ["3", "1200"])));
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
  ["page ready (game running)", median(ready), "ms", 2000, "limit"],
  ["page complete (soundfont in)", median(complete), "ms", 2000, "limit"],
  ["stretch tick+draw, browser", median(web), "ms", median(native), "native"],
  ["stretch tick+draw, browser", median(web), "ms", 1, "limit"],
  ["page frame mean (level)", frames.reduce((a, b) => a + b, 0) / frames.length, "ms", 1, "limit"],
  ["page frame 95th percentile", percentile(frames, 0.95), "ms", 1, "limit"],
];
console.log(`${runs} runs each; native stretch ${median(native).toFixed(4)} ms; ${frames.length} page frames`);
console.log("figure                           value        against       ratio  met");
for (const [name, value, unit, peer, kind] of rows) {
  const met = kind === "limit" ? (value < peer ? "yes" : "NO") : "-";
  console.log(`${name.padEnd(32)} ${value.toFixed(4).padStart(9)} ${unit}  ${kind.padEnd(6)} ${peer.toFixed(4).padStart(9)}  ${(value / peer).toFixed(2).padStart(6)}  ${met}`);
}
