// Replays between the native build and the browser's: a game recorded by
// the native runner ends in the browser where it ends natively, and a game
// played in the page, downloaded from its Spel menu, ends natively where it
// ended in the page, with the same last picture. The page also keeps its
// games in local storage, plays one from a file and as the title's demo.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { launchChromium, startServers } from "./server.mjs";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const corpus = path.join(top, "tests/runner/replays");
const runner = path.join(process.env.QUENBY_NATIVE_BUILD_DIR || path.join(top, "build"),
                         "tools/runner/quenby_runner");
const lastKey = "zentivo/Quenby_Cruise_(Tarvo_Edition)/Replays/last";

let browser;
let servers;

before(async () => {
  servers = await startServers();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  servers?.close();
});

// The game's WebAssembly build plays each replay headless; where it ended.
async function playedInTheBrowser(replays) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${servers.origin}/checks.html`);
  await page.waitForFunction(() => window.checks !== undefined);
  const outcomes = await page.evaluate((files) => files.map((bytes) => {
    const m = window.checks;
    const at = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, at);
    const text = m.UTF8ToString(m.ccall("check_replay", "number", ["number", "number"], [at, bytes.length]));
    m._free(at);
    return JSON.parse(text);
  }), replays.map((bytes) => Array.from(bytes)));
  await context.close();
  return outcomes;
}

// The native runner's line for a replay file, and its exit status.
function playedNatively(file) {
  const run = spawnSync(runner, ["--replay", file], { encoding: "utf8", timeout: 120000 });
  const match = /^score (\d+), (\d+) ticks(, game over)?, frame ([0-9a-f]{16})/.exec(run.stdout);
  assert.ok(match, `runner said: ${run.stdout} ${run.stderr}`);
  return { status: run.status, score: Number(match[1]), ticks: Number(match[2]),
           gameOver: !!match[3], hash: match[4] };
}

test("games recorded natively end in the browser's build with their native score, ticks and last picture", async () => {
  const games = [
    ["autopilot_five_levels.qcr", { score: 2238, ticks: 8784, gameOver: false, hash: "0be0cec054dd09a4" }],
    ["steered_into_game_over.qcr", { score: 10, ticks: 1793, gameOver: true, hash: "db58ba39f03b39fc" }],
    ["fire_hammered.qcr", { score: 93, ticks: 2995, gameOver: true, hash: "1aec6449fdf450f2" }],
  ];
  const outcomes = await playedInTheBrowser(games.map(([file]) => fs.readFileSync(path.join(corpus, file))));
  games.forEach(([file, expected], i) => {
    assert.deepEqual(outcomes[i], { ...expected, matches: true }, file);
  });
});

// The page with a fresh profile, running.
async function openGame() {
  const context = await browser.newContext({ viewport: { width: 1200, height: 700 }, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${servers.origin}/index.html?QUENBY_REDIRECT_HOST=${servers.redirectHost}`);
  await page.waitForFunction(() => window.quenbyReady === true);
  return { context, page, errors };
}

async function clickGameMenuItem(page, commandId) {
  await page.click("#menubar .top:first-child");
  await page.click(`#menubar .item[data-id="${commandId}"]`);
}

// The picture's top right corner, where the REPRIS label stands: the
// count of white pixels.
async function labelPixels(page) {
  return page.evaluate(() => {
    const data = document.getElementById("screen").getContext("2d").getImageData(300, 4, 116, 12).data;
    let white = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] > 240 && data[i + 1] > 240 && data[i + 2] > 240) ++white;
    return white;
  });
}

test("a game played in the page is kept, downloads from the Spel menu and ends natively where it did in the page", async () => {
  const { context, page, errors } = await openGame();
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), lastKey), null);
  // Steering into the edge of the road until the last life goes.
  await page.keyboard.down("KeyW");
  let kept = null;
  for (let i = 0; i < 1800 && !kept; ++i) {
    if (i % 10 === 0) await page.keyboard.press("Space");
    await page.waitForTimeout(100);
    kept = await page.evaluate((key) => localStorage.getItem(key), lastKey);
  }
  await page.keyboard.up("KeyW");
  assert.ok(kept, "no game was kept");

  const [download] = await Promise.all([page.waitForEvent("download"), clickGameMenuItem(page, 40176)]);
  assert.equal(download.suggestedFilename(), "last.qcr");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quenby-replay-"));
  const file = path.join(folder, "last.qcr");
  await download.saveAs(file);
  const bytes = fs.readFileSync(file);
  // The download is the game kept in local storage ("binary:" and hex).
  assert.equal("binary:" + bytes.toString("hex"), kept.toLowerCase());
  assert.equal(bytes.subarray(0, 4).toString("latin1"), "QCRP");

  const native = playedNatively(file);
  assert.equal(native.status, 0, "the native game does not end as the page recorded it");
  assert.equal(native.gameOver, true);
  const [browserOutcome] = await playedInTheBrowser([bytes]);
  assert.deepEqual(browserOutcome, { score: native.score, ticks: native.ticks, gameOver: true,
                                     hash: native.hash, matches: true });
  // The recorded score, in the header after the version text.
  assert.equal(bytes.readInt32LE(11 + bytes[6]), native.score);

  // Watched from the menu, with its label.
  const before = await labelPixels(page);
  await clickGameMenuItem(page, 40174);
  let label = 0;
  for (let i = 0; i < 50 && label <= before + 20; ++i) {
    await page.waitForTimeout(100);
    label = await labelPixels(page);
  }
  assert.ok(label > before + 20, `no label: ${before} then ${label}`);
  assert.deepEqual(errors, []);
  fs.rmSync(folder, { recursive: true, force: true });
  await context.close();
});

test("a game from a file or dropped on the picture plays with its label, and a file that is no game is said and changes nothing", async () => {
  const { context, page, errors } = await openGame();
  await page.waitForTimeout(500);
  const before = await labelPixels(page);
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), clickGameMenuItem(page, 40177)]);
  await chooser.setFiles(path.join(corpus, "fire_hammered.qcr"));
  let label = 0;
  for (let i = 0; i < 50 && label <= before + 20; ++i) {
    await page.waitForTimeout(100);
    label = await labelPixels(page);
  }
  assert.ok(label > before + 20, `no label: ${before} then ${label}`);
  // Escape ends it.
  await page.keyboard.press("Escape");
  await page.waitForTimeout(500);
  assert.ok(await labelPixels(page) <= before + 20, "the replay went on");

  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quenby-replay-"));
  const damaged = path.join(folder, "damaged.qcr");
  const bytes = fs.readFileSync(path.join(corpus, "fire_hammered.qcr"));
  bytes[bytes.length - 1] ^= 1;
  fs.writeFileSync(damaged, bytes);
  const [second] = await Promise.all([page.waitForEvent("filechooser"), clickGameMenuItem(page, 40177)]);
  await second.setFiles(damaged);
  const message = page.locator(".dialog.message .body");
  await message.waitFor();
  assert.equal(await message.textContent(), "Filen är inget spel som kan visas.");
  await page.click(".dialog.message button");
  assert.ok(await labelPixels(page) <= before + 20, "the refused file played");

  // The good file dropped on the picture plays too.
  const good = Array.from(fs.readFileSync(path.join(corpus, "fire_hammered.qcr")));
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], "fire_hammered.qcr"));
    document.getElementById("screen").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, good);
  label = 0;
  for (let i = 0; i < 50 && label <= before + 20; ++i) {
    await page.waitForTimeout(100);
    label = await labelPixels(page);
  }
  assert.ok(label > before + 20, `the dropped file did not play: ${label}`);
  assert.deepEqual(errors, []);
  fs.rmSync(folder, { recursive: true, force: true });
  await context.close();
});

test("with no game kept the autopilot plays the title's demo, which a click ends without a game or play time", async () => {
  const { context, page, errors } = await openGame();
  const before = await labelPixels(page);
  // Saving a game when none is kept says so.
  await clickGameMenuItem(page, 40175);
  const message = page.locator(".dialog.message .body");
  await message.waitFor();
  assert.equal(await message.textContent(), "Inget spel är sparat ännu.");
  await page.click(".dialog.message button");
  // 20 s after the last input the DEMO label comes, and the road scrolls.
  let label = 0;
  for (let i = 0; i < 300 && label <= before + 20; ++i) {
    await page.waitForTimeout(100);
    label = await labelPixels(page);
  }
  assert.ok(label > before + 20, `no demo: ${before} then ${label}`);
  // The road scrolls under the autopilot's car.
  let drives = false;
  for (let i = 0; i < 12 && !drives; ++i) {
    drives = await page.evaluate(() => new Promise((resolve) => {
      const context = document.getElementById("screen").getContext("2d");
      const a = context.getImageData(0, 250, 420, 35).data.join();
      setTimeout(() => resolve(a !== context.getImageData(0, 250, 420, 35).data.join()), 500);
    }));
  }
  assert.ok(drives, "the demo does not drive");
  await page.mouse.click(...(await canvasPoint(page, 200, 150)));
  let after = label;
  for (let i = 0; i < 20 && after > before + 20; ++i) {
    await page.waitForTimeout(100);
    after = await labelPixels(page);
  }
  assert.ok(after <= before + 20, `the demo went on: ${after}`);
  await page.waitForTimeout(1000);
  assert.ok(await labelPixels(page) <= before + 20, "a game started");
  await page.evaluate(() => window.quenbyModule._quenby_save_time());
  const stored = await page.evaluate(() => ({
    last: localStorage.getItem("zentivo/Quenby_Cruise_(Tarvo_Edition)/Replays/last"),
    time: localStorage.getItem("zentivo/Quenby_Cruise_(Tarvo_Edition)/time"),
  }));
  assert.equal(stored.last, null, "the demo was kept as a game");
  assert.ok(stored.time === null || stored.time === "dword:0", `play time: ${stored.time}`);
  assert.deepEqual(errors, []);
  await context.close();
});

// A point of the picture in the page's coordinates.
async function canvasPoint(page, x, y) {
  const box = await page.locator("#screen").boundingBox();
  return [box.x + (x * box.width) / 420, box.y + (y * box.height) / 300];
}
