import { chromium } from "playwright-core";
import { startServers } from "./tests/server.mjs";
import { execFileSync } from "node:child_process";
const servers = await startServers();
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--disable-gpu"] });
const web = [], native = [], iso = [];
for (let i = 0; i < 5; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  page.on("console", (m) => console.log("console:", m.text())); page.on("pageerror", (e) => console.log("err:", e.message));
  await page.goto(`${servers.origin}/bench.html`);
  await page.waitForFunction(() => window.bench !== undefined);
  iso.push(await page.evaluate(() => crossOriginIsolated));
  web.push(await page.evaluate(() => { window.bench._stretch_tick_and_draw_ms(3, 1200); return window.bench._stretch_tick_and_draw_ms(3, 1200); }));
  await context.close();
  native.push(Number(execFileSync("/work/wt/page/build/bench/quenby_bench_stretch", ["3", "1200"])));
}
const med = (v) => [...v].sort((a, b) => a - b)[2];
console.log("isolated", iso.join(","), "web", med(web).toFixed(4), "native", med(native).toFixed(4), "ratio", (med(web) / med(native)).toFixed(2));
await browser.close(); servers.close();
