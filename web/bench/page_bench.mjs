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
//   and the copy to the canvas), against 1 ms;
// - the CPU time of chromium's renderer and GPU processes over S seconds on
//   the title and S seconds driving (music on), read from /proc, against
//   the desktop program's own CPU time over the same spans under Xvfb
//   (bench/program_driver's session, music on), each against 2 x native.
// Each figure is also printed as "RESULT name value" for bench/run-all.
//   node web/bench/page_bench.mjs
// builds the page (scripts/build-web.sh) and the native stretch first;
// QUENBY_BENCH_NO_BUILD=1 takes them as they are, QUENBY_BENCH_NATIVE_STRETCH
// names the native program (default build/bench/quenby_bench_stretch),
// QUENBY_BENCH_NATIVE_PROGRAM the desktop program and
// QUENBY_BENCH_PROGRAM_DRIVER its driver (default build/src/desktop/quenby-cruise
// and build/bench/quenby_bench_program), QUENBY_BENCH_SECONDS the span S
// (default 15).
import fs from "node:fs";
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
const nativeProgram = process.env.QUENBY_BENCH_NATIVE_PROGRAM || path.join(top, "build/src/desktop/quenby-cruise");
const programDriver = process.env.QUENBY_BENCH_PROGRAM_DRIVER || path.join(top, "build/bench/quenby_bench_program");
const cpuSeconds = Number(process.env.QUENBY_BENCH_SECONDS || 15);

if (!process.env.QUENBY_BENCH_NO_BUILD) {
  execFileSync(path.join(top, "scripts/build-web.sh"), { stdio: ["ignore", "ignore", "inherit"] });
  execFileSync("cmake", ["--build", path.join(top, "build"), "--target", "quenby_bench_stretch",
                         "quenby_cruise", "quenby_bench_program"],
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
      const wait = frame();
      window.frameTimes.push(performance.now() - start);
      return wait;
    };
  });
  await page.keyboard.press("Space");
  await page.waitForTimeout(8000);
  frames.push(...(await page.evaluate(() => window.frameTimes)));
  await context.close();
}

// CPU time of the browser's processes: the process tree under the browser
// that playwright started, each process's user + system time from
// /proc/PID/stat by its type (--type= of its command line, which chromium
// rewrites into one string).
const ticksPerSecond = 100;
function chromiumProcesses(rootPid) {
  const all = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const line = fs.readFileSync(`/proc/${entry}/cmdline`, "utf8").replace(/\0/g, " ");
      all.push({ pid: Number(entry), parent: Number(fields[1]), type: (line.match(/--type=(\S+)/) || [0, "browser"])[1],
                 seconds: (Number(fields[11]) + Number(fields[12])) / ticksPerSecond });
    } catch {
      // The process ended meanwhile.
    }
  }
  const tree = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) if (!tree.has(p.pid) && tree.has(p.parent)) { tree.add(p.pid); grew = true; }
  }
  return all.filter((p) => tree.has(p.pid));
}
// Percent of a core over the span of a wait, for the renderer and GPU
// processes and for the whole browser.
async function cpuDuring(rootPid, wait) {
  const before = new Map(chromiumProcesses(rootPid).map((p) => [p.pid, p.seconds]));
  const start = performance.now();
  await wait();
  const span = (performance.now() - start) / 1000;
  let drawing = 0, all = 0;
  for (const p of chromiumProcesses(rootPid)) {
    const used = p.seconds - (before.get(p.pid) ?? 0);
    all += used;
    if (p.type === "renderer" || p.type === "gpu-process") drawing += used;
  }
  return { drawing: (100 * drawing) / span, all: (100 * all) / span };
}

// The desktop program under Xvfb (the driver's session: title, then Space
// and driving), then the page the same way in chromium.
let nativeCpu = null;
try {
  const output = execFileSync("xvfb-run", ["-a", "-s", "-screen 0 800x600x24", programDriver, "session",
                                           "--program", nativeProgram, "--seconds", String(cpuSeconds)],
                              { env: { SDL_AUDIODRIVER: "dummy", ...process.env }, timeout: (4 * cpuSeconds + 60) * 1000 });
  const value = (name) => Number((output.toString().match(new RegExp(`^${name} ([0-9.]+)$`, "m")) || [])[1]);
  nativeCpu = { title: value("title_cpu_percent"), drive: value("drive_cpu_percent") };
} catch (error) {
  console.error(`the desktop program's CPU was not measured: ${error.message}`);
}
// The browser is the chromium process this script started.
const browserPid = chromiumProcesses(process.pid).find((p) => p.parent === process.pid && p.type === "browser")?.pid;
const pageCpu = {};
{
  const context = await browser.newContext({ viewport: { width: 1200, height: 700 } });
  const page = await context.newPage();
  await page.goto(`${servers.origin}/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true);
  // A click beside the window lets the sound start, as the desktop's does.
  await page.mouse.click(1190, 690);
  await page.waitForFunction(() => window.quenbyAudio.synthReady, null, { timeout: 60000 });
  await page.waitForTimeout(2000);
  pageCpu.title = await cpuDuring(browserPid, () => page.waitForTimeout(cpuSeconds * 1000));
  await page.keyboard.press("Space");
  await page.waitForTimeout(1000);
  pageCpu.drive = await cpuDuring(browserPid, () => page.waitForTimeout(cpuSeconds * 1000));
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
for (const phase of ["title", "drive"]) {
  const label = phase === "title" ? "title" : "driving";
  if (nativeCpu && nativeCpu[phase] > 0) {
    rows.push([`renderer+GPU CPU, ${label}`, pageCpu[phase].drawing, "%", 2 * nativeCpu[phase], "2 x native", "limit"]);
  }
  rows.push([`whole browser CPU, ${label}`, pageCpu[phase].all, "%", nativeCpu?.[phase] || 1, "native", "info"]);
}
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
  page_title_cpu_percent: pageCpu.title.drawing,
  page_drive_cpu_percent: pageCpu.drive.drawing,
  page_title_browser_cpu_percent: pageCpu.title.all,
  page_drive_browser_cpu_percent: pageCpu.drive.all,
};
if (nativeCpu) {
  results.page_native_title_cpu_percent = nativeCpu.title;
  results.page_native_drive_cpu_percent = nativeCpu.drive;
}
for (const network of networks) {
  const visits = throttled.get(network.name);
  results[`page_${network.name}_game_ms`] = median(visits.map((v) => v.game));
  results[`page_${network.name}_music_ms`] = median(visits.map((v) => v.music));
}
for (const [name, value] of Object.entries(results)) {
  if (Number.isFinite(value)) console.log(`RESULT ${name} ${value.toFixed(4)}`);
}
