// The browser build in a real browser: Debian's chromium, headless, driven
// by playwright-core (no browser of its own). The page comes from
// build-web/ (scripts/build-web.sh) through the servers in server.mjs.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium, startServers } from "./server.mjs";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// The string tables' sources: "|key|[name]|str|text" lines.
function stringTable(language) {
  const table = new Map();
  const source = fs.readFileSync(path.join(top, `resources/ui/strings_${language}.txt`), "utf8");
  for (const line of source.split("\n")) {
    const match = /^\|key\|(\[[^\]]*\])\|str\|(.*)$/.exec(line);
    if (match) table.set(match[1], match[2].replace(/\\r/g, "\r").replace(/\\n/g, "\n"));
  }
  return table;
}
const swedish = stringTable("sv");
const english = stringTable("en");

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

// A fresh profile with the page loaded and running; errors collects every
// console error and uncaught exception of the page.
async function openGame(options = {}) {
  const context = await browser.newContext({ viewport: options.viewport || { width: 1200, height: 700 } });
  if (options.init) await context.addInitScript(options.init);
  const page = await context.newPage();
  const errors = [];
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  page.on("pageerror", (error) => errors.push(error.message));
  const query = new URLSearchParams({ QUENBY_REDIRECT_HOST: servers.redirectHost, ...options.query });
  await page.goto(`${servers.origin}/index.html?${query}`);
  await page.waitForFunction(() => window.quenbyReady === true);
  return { context, page, errors };
}

// The picture's pixels (RGBA) of a rectangle, in picture coordinates.
async function pixels(page, x, y, width, height) {
  return page.evaluate(([x, y, width, height]) => {
    const canvas = document.getElementById("screen");
    return Array.from(canvas.getContext("2d").getImageData(x, y, width, height).data);
  }, [x, y, width, height]);
}

function meanDifference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; ++i) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}

// Whether a band of rows moved left between two snapshots: some shift of
// 1 to 20 pixels explains the second far better than standing still.
function movedLeft(before, after, width, rows) {
  const difference = (shift) => {
    let sum = 0, count = 0;
    for (let y = 0; y < rows; ++y) {
      for (let x = 0; x + shift < width; ++x) {
        const a = 4 * (y * width + x + shift), b = 4 * (y * width + x);
        for (let c = 0; c < 3; ++c) sum += Math.abs(before[a + c] - after[b + c]);
        ++count;
      }
    }
    return sum / count;
  };
  const still = difference(0);
  let best = Infinity;
  for (let shift = 1; shift <= 20; ++shift) best = Math.min(best, difference(shift));
  return still > 2 && best < still / 2;
}

// Two snapshots of a band, apart by ms, taken inside the page.
async function bandTwice(page, y, rows, ms) {
  return page.evaluate(([y, rows, ms]) => new Promise((resolve) => {
    const context = document.getElementById("screen").getContext("2d");
    const first = Array.from(context.getImageData(0, y, 420, rows).data);
    setTimeout(() => resolve([first, Array.from(context.getImageData(0, y, 420, rows).data)]), ms);
  }), [y, rows, ms]);
}

async function waitForPictureChange(page, x, y, width, height, threshold, timeoutMs) {
  const first = await pixels(page, x, y, width, height);
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    await page.waitForTimeout(100);
    if (meanDifference(first, await pixels(page, x, y, width, height)) > threshold) return true;
  }
  return false;
}

test("the page loads without a console error and shows the title with the Swedish texts", async () => {
  const { context, page, errors } = await openGame();
  await page.waitForTimeout(1000);
  assert.equal(await page.title(), "Quenby Cruise (Tarvo Edition)");
  const menu = await page.$$eval("#menubar > .top", (tops) => tops.map((t) => t.firstChild.textContent));
  assert.deepEqual(menu.slice(0, 4),
                   ["[mnu_game]", "[mnu_info]", "[mnu_inet]", "[mnu_settings]"].map((k) => swedish.get(k)));
  // The settings menu has the player's choices and full screen (40161), but
  // not the desktop window's own items (zoom 40162-40165, automatic pause
  // 40166, the line about the settings file 40167).
  const ids = await page.$$eval("#menubar .item[data-id]", (rows) => rows.map((r) => Number(r.dataset.id)));
  assert.ok(ids.includes(40101) && ids.includes(40032), "language and music items are there");
  assert.deepEqual(ids.filter((id) => id >= 40161 && id <= 40167), [40161]);
  // The Internet menu has every item of the desktop's, the high scores
  // (40050) last.
  const internet = await page.$$eval("#menubar > .top", (tops) =>
    [...tops[2].querySelectorAll(".item[data-id]")].map((r) => Number(r.dataset.id)));
  assert.deepEqual(internet, [40007, 40031, 40010, 40009, 40039, 40050]);
  const captions = await page.$$eval("#buttons button", (buttons) => buttons.map((b) => b.textContent));
  assert.deepEqual(captions, ["[bgrp_gamerules]", "[bgrp_compoinfo]", "[bgrp_reg]", "[bgrp_zentivowww]",
                              "[bgrp_clientwww]", "[bgrp_send]", "[bgrp_clientwww2]"]
                                .map((k) => swedish.get(k).replace(/\r\n/g, "\n")));
  // The title picture: many colours, not a blank canvas.
  const title = await pixels(page, 0, 0, 420, 300);
  const colours = new Set();
  for (let i = 0; i < title.length; i += 4) colours.add((title[i] << 16) | (title[i + 1] << 8) | title[i + 2]);
  assert.ok(colours.size > 50, `only ${colours.size} colours on the title screen`);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the picture is scaled by a whole number of device pixels, nearest-neighbour", async () => {
  for (const deviceScaleFactor of [1, 2, 1.5]) {
    const context = await browser.newContext({ viewport: { width: 1300, height: 760 }, deviceScaleFactor });
    const page = await context.newPage();
    await page.goto(`${servers.origin}/index.html`);
    await page.waitForFunction(() => window.quenbyReady === true);
    const shown = await page.$eval("#screen", (canvas) => ({
      width: canvas.getBoundingClientRect().width * window.devicePixelRatio,
      height: canvas.getBoundingClientRect().height * window.devicePixelRatio,
      rendering: getComputedStyle(canvas).imageRendering,
    }));
    const factor = Math.round(shown.width / 420);
    assert.ok(factor >= 1);
    assert.ok(Math.abs(shown.width - 420 * factor) < 0.01, `width ${shown.width} at ${deviceScaleFactor}`);
    assert.ok(Math.abs(shown.height - 300 * factor) < 0.01, `height ${shown.height} at ${deviceScaleFactor}`);
    assert.equal(shown.rendering, "pixelated");
    await context.close();
  }
});

// Space on the title starts level 1; during the level's first seconds the
// band of houses below the road moves left as the car drives right (a crash
// into something on the road stands the picture still for a while).
async function startLevelAndSeeTheRoadScroll(page) {
  await page.waitForTimeout(500);
  await page.keyboard.press("Space");
  assert.ok(await waitForPictureChange(page, 0, 0, 420, 300, 20, 5000), "Space did not leave the title");
  let moving = 0;
  for (let i = 0; i < 12 && moving < 3; ++i) {
    await page.waitForTimeout(250);
    const [before, after] = await bandTwice(page, 250, 35, 120);
    if (movedLeft(before, after, 420, 35)) ++moving;
  }
  assert.ok(moving >= 3, "the road did not scroll");
}

test("Space starts level 1 and the road scrolls", async () => {
  const { context, page, errors } = await openGame();
  await startLevelAndSeeTheRoadScroll(page);
  assert.deepEqual(errors, []);
  await context.close();
});

// The game's frames and the browser's animation frames the page asks for
// over two seconds.
async function framesOverTwoSeconds(page) {
  return page.evaluate(async () => {
    const counts = { frames: 0, animationFrames: 0 };
    const module = window.quenbyModule;
    const frame = module._quenby_frame;
    const request = window.requestAnimationFrame;
    module._quenby_frame = () => { ++counts.frames; return frame(); };
    window.requestAnimationFrame = (callback) => { ++counts.animationFrames; return request(callback); };
    await new Promise((resolve) => setTimeout(resolve, 2000));
    module._quenby_frame = frame;
    window.requestAnimationFrame = request;
    return counts;
  });
}

test("the page runs the game's frames when its 40 ms ticks are due, on a timer, not at every animation frame", async () => {
  const { context, page, errors } = await openGame();
  await page.waitForTimeout(1000);
  const title = await framesOverTwoSeconds(page);
  // 50 ticks in 2 s; a loaded machine may run late ones together.
  assert.ok(title.frames >= 20 && title.frames <= 60, `${title.frames} frames on the title`);
  assert.ok(title.animationFrames <= 5, `${title.animationFrames} animation frames on the title`);
  await startLevelAndSeeTheRoadScroll(page);
  const driving = await framesOverTwoSeconds(page);
  assert.ok(driving.frames >= 20 && driving.frames <= 60, `${driving.frames} frames driving`);
  assert.ok(driving.animationFrames <= 5, `${driving.animationFrames} animation frames driving`);
  assert.deepEqual(errors, []);
  await context.close();
});

// The lives show as faces at the left of the bottom bar, over green hedges:
// the pixels that are not green, counted in columns 8 pixels wide. The
// fourth face covers the last two columns.
async function livesColumns(page) {
  const data = await pixels(page, 0, 284, 64, 14);
  const columns = new Array(8).fill(0);
  for (let i = 0; i < data.length; i += 4) {
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    if (!(g > r + 30 && g > b + 30)) ++columns[Math.floor(((i / 4) % 64) / 8)];
  }
  return columns;
}
const fourthFace = (columns) => columns[6] + columns[7];
const firstFaces = (columns) => columns.slice(0, 5).reduce((a, b) => a + b, 0);

test("a crash costs a life (steering with W, which the page takes like the up arrow)", async () => {
  const { context, page, errors } = await openGame();
  await page.waitForTimeout(500);
  await page.keyboard.press("Space");
  await page.waitForTimeout(1500);
  const before = await livesColumns(page);
  // Steering into the edge of the road ends in a crash; the level starts
  // again with one face fewer.
  await page.keyboard.down("KeyW");
  let after = before;
  for (let i = 0; i < 80 && fourthFace(after) > 0.7 * fourthFace(before); ++i) {
    await page.waitForTimeout(100);
    after = await livesColumns(page);
  }
  await page.keyboard.up("KeyW");
  assert.ok(fourthFace(after) < 0.7 * fourthFace(before), `fourth face: ${before} then ${after}`);
  assert.ok(Math.abs(firstFaces(after) - firstFaces(before)) < 0.1 * firstFaces(before),
            `the other faces changed too: ${before} then ${after}`);
  assert.deepEqual(errors, []);
  await context.close();
});

// A standard gamepad the page's script reads through navigator.getGamepads:
// window.testPad's buttons and axes are what the test holds.
function scriptedGamepad() {
  const pad = { index: 0, id: "scripted pad", connected: true, mapping: "standard", timestamp: 0,
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
                axes: [0, 0, 0, 0] };
  window.testPad = pad;
  Object.defineProperty(Navigator.prototype, "getGamepads", { value: () => [pad, null, null, null] });
}

// Holds or lets go of a button of the scripted pad (0 A, 9 Start, 12-15 the d-pad).
async function padButton(page, index, down) {
  await page.evaluate(([index, down]) => {
    window.testPad.buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 };
  }, [index, down]);
}

// What the game reads of its controls: steering x and y (-1, 0, 1), fire
// held and the pause; waits up to 2 s for want.
async function waitForControls(page, want) {
  const read = () => page.evaluate(() => {
    const bits = window.quenbyModule._quenby_controls();
    return { x: (bits & 3) - 1, y: ((bits >> 2) & 3) - 1, fire: (bits & 16) !== 0, paused: (bits & 32) !== 0 };
  });
  let seen = await read();
  for (let i = 0; i < 40 && JSON.stringify(seen) !== JSON.stringify(want); ++i) {
    await page.waitForTimeout(50);
    seen = await read();
  }
  return seen;
}

test("a gamepad's Start starts a game and pauses it, its d-pad and stick steer and its A throws", async () => {
  const { context, page, errors } = await openGame({ init: scriptedGamepad });
  await page.waitForTimeout(500);
  const title = await pixels(page, 0, 0, 420, 300);
  await padButton(page, 9, true);
  await page.waitForTimeout(200);
  await padButton(page, 9, false);
  let left = false;
  for (let i = 0; i < 50 && !left; ++i) {
    await page.waitForTimeout(100);
    left = meanDifference(title, await pixels(page, 0, 0, 420, 300)) > 20;
  }
  assert.ok(left, "Start did not leave the title");
  await page.waitForTimeout(1000);
  const still = { x: 0, y: 0, fire: false, paused: false };
  assert.deepEqual(await waitForControls(page, still), still);
  await padButton(page, 14, true);  // d-pad left
  assert.deepEqual(await waitForControls(page, { ...still, x: -1 }), { ...still, x: -1 });
  await padButton(page, 14, false);
  await page.evaluate(() => { window.testPad.axes = [0.8, -0.9, 0, 0]; });  // the stick right and up
  assert.deepEqual(await waitForControls(page, { ...still, x: 1, y: -1 }), { ...still, x: 1, y: -1 });
  await page.evaluate(() => { window.testPad.axes = [0.3, 0, 0, 0]; });  // within 3/8: let go
  assert.deepEqual(await waitForControls(page, still), still);
  await padButton(page, 0, true);  // A
  assert.deepEqual(await waitForControls(page, { ...still, fire: true }), { ...still, fire: true });
  await padButton(page, 0, false);
  assert.deepEqual(await waitForControls(page, still), still);
  // While driving Start pauses, and a second press goes on.
  await padButton(page, 9, true);
  assert.deepEqual(await waitForControls(page, { ...still, paused: true }), { ...still, paused: true });
  await padButton(page, 9, false);
  await page.waitForTimeout(300);
  const [before, after] = await bandTwice(page, 250, 35, 300);
  assert.equal(meanDifference(before, after), 0, "the road moved while paused");
  await padButton(page, 9, true);
  assert.deepEqual(await waitForControls(page, still), still);
  await padButton(page, 9, false);
  assert.deepEqual(errors, []);
  await context.close();
});

test("a gamepad's Start answers an open dialog only with a press after the player let go", async () => {
  const { context, page, errors } = await openGame({ init: scriptedGamepad });
  await padButton(page, 9, true);  // held from before the dialog
  await page.waitForTimeout(200);
  await page.click("#menubar > .top >> nth=1");
  await page.click("#menubar > .top >> nth=1 >> .item >> nth=0");
  const dialog = page.locator(".dialog");
  await dialog.waitFor();
  await page.waitForTimeout(600);
  assert.equal(await dialog.count(), 1, "a Start held into the dialog answered it");
  await padButton(page, 9, false);
  await page.waitForTimeout(600);
  await padButton(page, 9, true);
  await dialog.waitFor({ state: "detached", timeout: 2000 });
  await padButton(page, 9, false);
  assert.deepEqual(errors, []);
  await context.close();
});

test("a menu command opens its dialog with the table's texts, and OK closes it", async () => {
  const { context, page, errors } = await openGame();
  await page.click("#menubar > .top >> nth=1");
  await page.click("#menubar > .top >> nth=1 >> .item >> nth=0");
  const dialog = page.locator(".dialog");
  await dialog.waitFor();
  assert.equal(await dialog.locator(".title").textContent(), swedish.get("[txt_info_gamerules_head]"));
  assert.equal(await dialog.locator("textarea").inputValue(),
               swedish.get("[txt_info_gamerules_body]").replace(/\r\n/g, "\n"));
  assert.equal(await dialog.locator("button").textContent(), swedish.get("[ok]"));
  await dialog.locator("button").click();
  await dialog.waitFor({ state: "detached" });
  assert.deepEqual(errors, []);
  await context.close();
});

// Whether the bytes of text lie anywhere in the module's memory.
async function inModuleMemory(page, text) {
  return page.evaluate((text) => {
    const heap = window.quenbyModule.HEAPU8;
    const needle = new TextEncoder().encode(text);
    for (let at = heap.indexOf(needle[0]); at >= 0; at = heap.indexOf(needle[0], at + 1)) {
      let i = 1;
      while (i < needle.length && heap[at + i] === needle[i]) ++i;
      if (i === needle.length) return true;
    }
    return false;
  }, text);
}

test("what the player typed into a dialog leaves no copy in the module's memory once it closes", async () => {
  const { context, page, errors } = await openGame();
  // The send-game dialog's fields take the path of the registration's
  // password: into the module at each button, then wiped.
  const secret = "Zq7wipecheck@x.se";
  await page.click("#buttons button >> nth=5");
  const dialog = page.locator(".dialog");
  await dialog.waitFor();
  await dialog.locator('[data-control="1017"]').fill(secret);
  assert.equal(await inModuleMemory(page, secret), false);
  await dialog.locator('[data-control="2"]').click();
  await dialog.waitFor({ state: "detached" });
  assert.equal(await inModuleMemory(page, secret), false);
  assert.deepEqual(errors, []);
  await context.close();
});

test("two tabs both count their play time", async () => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 700 } });
  const query = new URLSearchParams({ QUENBY_REDIRECT_HOST: servers.redirectHost });
  const open = async () => {
    const page = await context.newPage();
    await page.goto(`${servers.origin}/index.html?${query}`);
    await page.waitForFunction(() => window.quenbyReady === true);
    return page;
  };
  // The stored play time once it is above a value (a closing tab saves
  // after close returns), or as it is after 5 s.
  const timeAbove = async (page, value) => {
    const read = (value) => {
      const time = Number((window.localStorage.getItem(
        "zentivo/Quenby_Cruise_(Tarvo_Edition)/time") || "dword:0").slice(6));
      return time > value ? time : 0;
    };
    try {
      await page.waitForFunction(read, value, { timeout: 5000 });
    } catch {
      // The assertions below say what is wrong.
    }
    return page.evaluate((value) => Number((window.localStorage.getItem(
      "zentivo/Quenby_Cruise_(Tarvo_Edition)/time") || "dword:0").slice(6)), value);
  };
  const drive = async (page, ms) => {
    await page.bringToFront();
    await page.keyboard.press("Space");
    await page.waitForTimeout(2000);
    await page.keyboard.down("ArrowUp");
    await page.waitForTimeout(ms);
    await page.keyboard.up("ArrowUp");
  };
  // Both tabs start before either has saved.
  const first = await open();
  const second = await open();
  await drive(first, 6000);
  await first.close({ runBeforeUnload: true });
  const afterFirst = await timeAbove(second, 0);
  assert.ok(afterFirst > 0, "the first tab kept no play time");
  await drive(second, 2500);
  await second.close({ runBeforeUnload: true });
  const third = await open();
  const total = await timeAbove(third, afterFirst);
  assert.ok(total > afterFirst, `the second tab's time (${total}) replaced the first's (${afterFirst})`);
  await context.close();
});

test("the arrows and Space do not scroll the page", async () => {
  const { context, page } = await openGame({ viewport: { width: 320, height: 200 } });
  for (const key of ["Space", "ArrowDown", "ArrowRight", "ArrowDown", "Space"]) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY]), [0, 0]);
  assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight),
            "the page was not taller than the window, so nothing could have scrolled");
  await context.close();
});

test("the settings survive a reload under their names", async () => {
  const { context, page, errors } = await openGame();
  const item = (name) => page.evaluate((name) => window.localStorage.getItem(name), name);
  const identity = await item("zen-tivo/ComputerID/ID");
  assert.match(identity, /^(binary|string):/);
  await page.evaluate(() => window.localStorage.setItem(
    "zentivo/Quenby_Cruise_(Tarvo_Edition)/lastLogin", "string:anna@example.se"));
  // Play time is counted up to the end of each stretch of driving: a crash,
  // seen as the fourth face going (however long a busy machine takes). The
  // level is seen driving first: a Space pressed the moment the page is
  // ready can come before the title takes keys.
  await startLevelAndSeeTheRoadScroll(page);
  const lives = await livesColumns(page);
  await page.keyboard.down("ArrowUp");
  let after = lives;
  for (let i = 0; i < 100 && fourthFace(after) > 0.7 * fourthFace(lives); ++i) {
    await page.waitForTimeout(100);
    after = await livesColumns(page);
  }
  await page.waitForTimeout(500);
  await page.keyboard.up("ArrowUp");
  await page.reload();
  await page.waitForFunction(() => window.quenbyReady === true);
  assert.equal(await item("zen-tivo/ComputerID/ID"), identity);
  const time = await item("zentivo/Quenby_Cruise_(Tarvo_Edition)/time");
  assert.match(time, /^dword:[0-9]+$/);
  assert.ok(Number(time.slice(6)) > 0, `no play time was kept (${time}, lives ${lives} then ${after})`);
  // The last login is the sender the send-game dialog offers.
  await page.click("#buttons button >> nth=5");
  await page.locator(".dialog").waitFor();
  assert.equal(await page.locator('.dialog [data-control="1014"]').inputValue(), "anna@example.se");
  assert.deepEqual(errors, []);
  await context.close();
});

// Opens the settings menu and its popups down to the item of the command.
async function chooseSetting(page, commandId) {
  await page.click("#menubar > .top >> nth=3");
  const item = page.locator(`#menubar .item[data-id="${commandId}"]`);
  const popup = page.locator(`#menubar .item.sub:has(> .drop > .item[data-id="${commandId}"])`);
  if (await popup.count()) await popup.hover();
  await item.click();
}

const menuTops = (page) => page.$$eval("#menubar > .top", (tops) => tops.map((t) => t.firstChild.textContent));
const checked = (page, id) => page.$eval(`#menubar .item[data-id="${id}"]`, (row) => row.classList.contains("checked"));

test("the player's choices from the menu show as check marks and survive a reload", async () => {
  const { context, page, errors } = await openGame();
  assert.equal(await checked(page, 40032), true);
  await chooseSetting(page, 40033); // music off
  await chooseSetting(page, 40112); // music at 50 %
  await chooseSetting(page, 40102); // English
  await page.waitForTimeout(100);
  assert.deepEqual((await menuTops(page)).slice(0, 4),
                   ["[mnu_game]", "[mnu_info]", "[mnu_inet]", "[mnu_settings]"].map((k) => english.get(k)));
  await page.reload();
  await page.waitForFunction(() => window.quenbyReady === true);
  assert.deepEqual((await menuTops(page)).slice(0, 4),
                   ["[mnu_game]", "[mnu_info]", "[mnu_inet]", "[mnu_settings]"].map((k) => english.get(k)));
  assert.deepEqual(await Promise.all([40032, 40033, 40112, 40114, 40101, 40102].map((id) => checked(page, id))),
                   [false, true, true, false, false, true]);
  const item = (name) => page.evaluate((name) => window.localStorage.getItem(name), name);
  assert.equal(await item("zentivo/Quenby_Cruise_(Tarvo_Edition)/musicOn"), "dword:0");
  assert.equal(await item("zentivo/Quenby_Cruise_(Tarvo_Edition)/language"), "string:en");
  assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a web link opens in a new tab with the redirect page's address", async () => {
  const { context, page } = await openGame();
  const openedBefore = servers.opened.length;
  const opened = context.waitForEvent("page");
  await page.click("#buttons button >> nth=3");
  const tab = await opened;
  await tab.waitForLoadState();
  assert.equal(tab.url(), `http://${servers.redirectHost}/redirect.asp?gameid=38&button=zentivo`);
  assert.deepEqual(servers.opened.slice(openedBefore), ["/redirect.asp?gameid=38&button=zentivo"]);
  await context.close();
});

test("the audio graph carries sound once a key was pressed", async () => {
  const { context, page, errors } = await openGame();
  await page.keyboard.press("ArrowLeft");
  await page.waitForFunction(() => window.quenbyAudio.synthReady, null, { timeout: 10000 });
  let peak = 0;
  for (let i = 0; i < 40 && peak < 0.01; ++i) {
    await page.waitForTimeout(100);
    peak = await page.evaluate(() => window.quenbyAudio.peak());
  }
  assert.ok(peak >= 0.01, `peak ${peak}`);
  assert.equal(await page.evaluate(() => window.quenbyAudio.context.state), "running");
  assert.deepEqual(errors, []);
  await context.close();
});

// Score registration through the page's fetch, in the browser, against
// servers of the test's own.
async function register(scoreServer) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const query = new URLSearchParams({ QUENBY_SCORE_SERVER: scoreServer.host,
                                      QUENBY_REDIRECT_HOST: servers.redirectHost });
  await page.goto(`${servers.origin}/checks.html?${query}`);
  await page.waitForFunction(() => window.checks !== undefined);
  const answer = await page.evaluate(async () => {
    const at = await window.checks.ccall("check_registration", "number", ["number", "string"], [120, ""],
                                         { async: true });
    return JSON.parse(window.checks.UTF8ToString(at));
  });
  await context.close();
  return answer;
}

test("registration sends the score form with a POST and takes an accepted score", async () => {
  const sent = servers.accepting.requests.length;
  const answer = await register(servers.accepting);
  const request = servers.accepting.requests[sent];
  assert.equal(request.method, "POST");
  assert.equal(request.url, "/r0005.asp");
  assert.equal(request.headers["content-type"], "application/x-www-form-urlencoded");
  for (const field of ["f1", "f2", "f5", "f5b", "fd", "fe", "ff", "fi"]) {
    assert.match(request.body, new RegExp(`(^|&)${field}=`), `no ${field} in ${request.body}`);
  }
  assert.equal(answer.outcome, "closes");
  assert.equal(answer.lastLogin, "anna@example.se");
  assert.deepEqual(answer.captions, ["sending"]);
});

test("a server that does not allow the page's origin gives the retry caption, never success", async () => {
  const sent = servers.refusingOrigin.requests.length;
  const answer = await register(servers.refusingOrigin);
  // The request went out and the server said yes, but the page may not read
  // the answer: that is a failed request.
  assert.equal(servers.refusingOrigin.requests.length, sent + 1);
  assert.equal(answer.outcome, "staysOpen");
  assert.deepEqual(answer.captions, ["sending", "again"]);
  assert.equal(answer.lastLogin, "");
  assert.equal(answer.resets, 0);
});

test("an unknown user gets the account page and the retry caption", async () => {
  const answer = await register(servers.unknownUser);
  assert.equal(answer.outcome, "staysOpen");
  assert.deepEqual(answer.captions, ["sending", "again"]);
  assert.deepEqual(answer.pages, [`http://${servers.redirectHost}/redirect.asp?gameid=38&button=new_user`]);
});

test("the registration's wait goes on with picture and sound, and Escape cancels it at once with nothing registered", async () => {
  // The automatic pause off, so that the game goes on behind the dialogs.
  const context = await browser.newContext({ viewport: { width: 1200, height: 700 } });
  await context.addInitScript(() => window.localStorage.setItem(
    "zentivo/Quenby_Cruise_(Tarvo_Edition)/autoPause", "dword:0"));
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  const query = new URLSearchParams({ QUENBY_REDIRECT_HOST: servers.redirectHost,
                                      QUENBY_SCORE_SERVER: servers.hanging.host });
  await page.goto(`${servers.origin}/index.html?${query}`);
  await page.waitForFunction(() => window.quenbyReady === true);
  // A game played to its end, driving straight on and throwing all the
  // while (some throws hit, some obstacles are not missed): the prompt to
  // register the score.
  await startLevelAndSeeTheRoadScroll(page);
  const prompt = page.locator('.dialog[data-id="135"]');
  for (let i = 0; i < 2400 && !(await prompt.isVisible()); ++i) {
    await page.keyboard.press("Space");
    await page.waitForTimeout(100);
  }
  await prompt.waitFor({ timeout: 1000 });
  await prompt.locator('[data-control="6"]').click();
  const dialog = page.locator('.dialog[data-id="131"]');
  await dialog.waitFor();
  await dialog.locator('[data-control="1003"]').fill("anna@example.se");
  await dialog.locator('[data-control="1004"]').fill("hemligt");
  const sent = servers.hanging.requests.length;
  const closed = servers.hanging.state.closed;
  const opened = servers.opened.length;
  await dialog.locator('[data-control="1"]').click();
  assert.equal(await dialog.locator('[data-control="1"]').textContent(), swedish.get("[reg_sending_btn]"));
  // The report reaches the server, which keeps it waiting.
  for (let i = 0; i < 100 && servers.hanging.requests.length === sent; ++i) await page.waitForTimeout(100);
  assert.equal(servers.hanging.requests.length, sent + 1);
  assert.equal(servers.hanging.requests[sent].url, "/r0005.asp");
  // Meanwhile the picture behind the dialog moves (the game over line
  // blinks) and the sound runs.
  await page.evaluate(() => {
    window.presented = 0;
    const present = window.quenbyPage.present;
    window.quenbyPage.present = (...rows) => {
      window.presented += 1;
      present(...rows);
    };
  });
  const moved = await waitForPictureChange(page, 0, 0, 420, 300, 0.2, 8000);
  assert.ok(moved, `the picture stood still (${await page.evaluate(() => window.presented)} presents)`);
  const audioAt = await page.evaluate(() => window.quenbyAudio.context.currentTime);
  await page.waitForFunction((from) => window.quenbyAudio.context.currentTime > from + 0.3, audioAt);
  assert.equal(await page.evaluate(() => window.quenbyAudio.context.state), "running");
  if (process.env.QUENBY_SHOTS) await page.screenshot({ path: path.join(process.env.QUENBY_SHOTS, "skickar.png") });
  // Escape: the dialog goes at once and the request is dropped.
  const pressedAt = Date.now();
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached", timeout: 1000 });
  assert.ok(Date.now() - pressedAt < 1000);
  for (let i = 0; i < 20 && servers.hanging.state.closed === closed; ++i) await page.waitForTimeout(50);
  assert.equal(servers.hanging.state.closed, closed + 1);
  // Nothing counts as registered: no confirmation, no personal page, no
  // login kept, and the score is still there to register.
  assert.equal(await page.locator(".dialog.message").count(), 0);
  assert.equal(servers.opened.length, opened);
  assert.equal(await page.evaluate(() => window.localStorage.getItem(
    "zentivo/Quenby_Cruise_(Tarvo_Edition)/lastLogin")), null);
  await page.click("#menubar > .top >> nth=2");
  await page.click('#menubar .item[data-id="40007"]');
  await dialog.waitFor();
  assert.equal(await dialog.locator('[data-control="1"]').textContent(), swedish.get("[ok]"));
  assert.deepEqual(errors, []);
  await context.close();
});

test("the blit's vector paths give the scalar reference's bits in the browser", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${servers.origin}/draw_paths.html`);
  await page.waitForFunction(() => window.drawPaths !== undefined, null, { timeout: 120000 });
  const { status, lines } = await page.evaluate(() => window.drawPaths);
  const output = lines.join("\n");
  assert.equal(status, 0, output);
  // The SSE2 instances ran on WebAssembly SIMD, not skipped; AVX2 is x86 only.
  for (const name of ["BlendSpanAtEveryLengthAndAlignment", "BlendSpanIsExactForEveryAlphaAndChannelPair",
                      "DrawMatchesTheRuleEverywhere", "ScaleWholeGivesTheBitsOfTheReference"]) {
    assert.match(output, new RegExp(`\\[       OK \\] Paths/DrawPathTest\\.${name}/sse2 `), output);
  }
  assert.match(output, /\[  SKIPPED \] Paths\/DrawPathTest\.DrawMatchesTheRuleEverywhere\/avx2/);
  assert.match(output, /\[  PASSED  \]/);
  await context.close();
});

test("the page swallows the game's keys but leaves reload, full screen, the tools, Tab and Backspace to the browser", async () => {
  const { context, page } = await openGame();
  const prevented = await page.evaluate(() => Object.fromEntries(
    ["F5", "F11", "F12", "Tab", "Backspace", "Space", "ArrowUp", "Enter", "F1", "KeyP"].map((code) => {
      const event = new KeyboardEvent("keydown", { code, key: code, bubbles: true, cancelable: true });
      window.dispatchEvent(event);
      window.dispatchEvent(new KeyboardEvent("keyup", { code, key: code, bubbles: true, cancelable: true }));
      return [code, event.defaultPrevented];
    })));
  assert.deepEqual(prevented, { F5: false, F11: false, F12: false, Tab: false, Backspace: false,
                                Space: true, ArrowUp: true, Enter: true, F1: true, KeyP: true });
  await context.close();
});

test("the full-screen button and the menu item take the page to full screen and back", async () => {
  const { context, page, errors } = await openGame();
  const state = () => page.evaluate(() => [!!document.fullscreenElement,
    document.querySelector('#menubar .item[data-id="40161"]').classList.contains("checked"),
    document.getElementById("fullscreen").getAttribute("aria-pressed")]);
  const pressed = (value) => page.waitForFunction(
    (value) => document.getElementById("fullscreen").getAttribute("aria-pressed") === value, value);
  await page.click("#fullscreen");
  await pressed("true");
  assert.deepEqual(await state(), [true, true, "true"]);
  await page.click("#fullscreen");
  await pressed("false");
  assert.deepEqual(await state(), [false, false, "false"]);
  await chooseSetting(page, 40161);
  await pressed("true");
  assert.deepEqual(await state(), [true, true, "true"]);
  await chooseSetting(page, 40161);
  await pressed("false");
  assert.deepEqual(await state(), [false, false, "false"]);
  assert.deepEqual(errors, []);
  await context.close();
});

test("growing the window picks the largest scale at which the whole window fits", async () => {
  const context = await browser.newContext({ viewport: { width: 600, height: 360 } });
  const page = await context.newPage();
  await page.goto(`${servers.origin}/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true);
  const shown = () => page.evaluate(() => ({
    picture: document.getElementById("screen").getBoundingClientRect().width,
    bottom: document.getElementById("window").getBoundingClientRect().bottom,
  }));
  assert.equal((await shown()).picture, 420);
  await page.setViewportSize({ width: 1700, height: 930 });
  await page.waitForTimeout(300);
  // Three times would be 900 pixels of picture under a menu bar three times
  // as high: more than 930. Twice fits.
  const grown = await shown();
  assert.equal(grown.picture, 840);
  assert.ok(grown.bottom <= 930, `the window ends at ${grown.bottom}`);
  await page.setViewportSize({ width: 1700, height: 1000 });
  await page.waitForTimeout(300);
  const taller = await shown();
  assert.equal(taller.picture, 1260);
  assert.ok(taller.bottom <= 1000, `the window ends at ${taller.bottom}`);
  await context.close();
});

test("the loading screen shows the module's progress and goes once the game runs", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions",
                 { offline: false, latency: 40, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8 });
  await page.goto(`${servers.origin}/index.html`, { waitUntil: "commit" });
  const seen = new Set();
  for (let i = 0; i < 300; ++i) {
    const now = await page.evaluate(() => ({
      shown: !!document.getElementById("loading") && !document.getElementById("loading").hidden,
      value: document.getElementById("loading-bar")?.value ?? 0,
      ready: window.quenbyReady === true,
    })).catch(() => null);
    if (!now) continue;
    if (now.shown && now.value > 0.05 && now.value < 0.95) seen.add("partway");
    if (now.ready) {
      assert.equal(now.shown, false);
      seen.add("ready");
      break;
    }
    await page.waitForTimeout(20);
  }
  assert.deepEqual([...seen].sort(), ["partway", "ready"]);
  await context.close();
});

test("the files come compressed, the game module before the synthesizer", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const answers = [];
  page.on("response", (response) => answers.push(response));
  await page.goto(`${servers.origin}/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true);
  await page.keyboard.press("ArrowLeft");
  await page.waitForFunction(() => window.quenbyAudio.synthReady, null, { timeout: 20000 });
  const encodingOf = async (name) => {
    const answer = answers.find((a) => new URL(a.url()).pathname === "/" + name);
    assert.ok(answer, `no request for ${name}`);
    return (await answer.allHeaders())["content-encoding"];
  };
  for (const name of ["quenby_cruise.wasm", "quenby_cruise.js", "libfluidsynth.js", "tunes.sf2", "page.js"]) {
    assert.equal(await encodingOf(name), "br", name);
  }
  const order = answers.map((a) => new URL(a.url()).pathname);
  assert.ok(order.indexOf("/quenby_cruise.wasm") < order.indexOf("/libfluidsynth.js"), order.join(" "));
  await context.close();
});

test("after one visit the game starts and plays with the network gone", async () => {
  const { context, page, errors } = await openGame();
  await page.keyboard.press("ArrowLeft");
  await page.waitForFunction(() => window.quenbyAudio.synthReady, null, { timeout: 20000 });
  // The worker is in charge once it copied every file.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 20000 });
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.quenbyReady === true, null, { timeout: 20000 });
  await page.waitForFunction(() => window.quenbyAudio.synthReady, null, { timeout: 20000 });
  assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), "no service worker answered");
  await startLevelAndSeeTheRoadScroll(page);
  assert.deepEqual(errors, []);
  // Offline indeed: a file that was never kept does not come.
  assert.equal(await page.evaluate(() => fetch("never-kept.txt").then(() => "came", () => "failed")), "failed");
  await context.close();
});

test("the manifest names the game in both languages with its icons", async () => {
  const { context, page } = await openGame();
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.name, "Quenby Cruise (Tarvo Edition)");
  assert.equal(manifest.lang, "sv");
  assert.equal(manifest.translations.en.name, "Quenby Cruise (Tarvo Edition)");
  assert.notEqual(manifest.description, manifest.translations.en.description);
  assert.ok(!manifest.translations.en.description.includes("@"), manifest.translations.en.description);
  const sizes = [];
  for (const icon of manifest.icons) {
    const size = await page.evaluate((src) => new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
      image.onerror = () => resolve("broken");
      image.src = src;
    }), icon.src);
    assert.equal(size, icon.sizes, icon.src);
    sizes.push(size);
  }
  assert.deepEqual(sizes, ["192x192", "512x512"]);
  await context.close();
});

// The context's state once it settled: after 300 ms, or when it is the
// expected one, within 5 s.
const audioState = (page, expected) => page.evaluate((expected) => new Promise((resolve) => {
  const context = window.quenbyAudio.context;
  const end = performance.now() + 5000;
  const look = () => {
    if (context.state === expected || performance.now() > end) resolve(context.state);
    else setTimeout(look, 50);
  };
  setTimeout(look, 300);
}), expected);

test("the music plays through an audio worklet, never a script processor", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.scriptProcessors = 0;
    const create = AudioContext.prototype.createScriptProcessor;
    AudioContext.prototype.createScriptProcessor = function (...args) {
      ++window.scriptProcessors;
      return create.apply(this, args);
    };
  });
  await page.goto(`${servers.origin}/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true);
  await page.keyboard.press("ArrowLeft");
  await page.waitForFunction(() => window.quenbyAudio.synthReady, null, { timeout: 20000 });
  // The title tune: only the music sounds.
  let peak = 0;
  for (let i = 0; i < 40 && peak < 0.01; ++i) {
    await page.waitForTimeout(100);
    peak = await page.evaluate(() => window.quenbyAudio.peak());
  }
  assert.ok(peak >= 0.01, `peak ${peak}`);
  assert.equal(await page.evaluate(() => window.scriptProcessors), 0);
  await context.close();
});

test("the output stays within full scale however loud the mix", async () => {
  const { context, page } = await openGame();
  await page.keyboard.press("ArrowLeft");
  await page.evaluate(() => window.quenbyAudio.processorsReady);
  // Three times full scale into the mix.
  const peaks = await page.evaluate(() => new Promise((resolve) => {
    const audio = window.quenbyAudio;
    const tone = audio.context.createOscillator();
    const loud = audio.context.createGain();
    loud.gain.value = 3;
    tone.connect(loud).connect(audio.master);
    tone.start();
    const seen = [];
    const timer = setInterval(() => {
      seen.push(audio.peak());
      if (seen.length === 20) {
        clearInterval(timer);
        tone.stop();
        resolve(seen);
      }
    }, 50);
  }));
  const loudest = Math.max(...peaks);
  assert.ok(loudest <= 1, `peak ${loudest}`);
  assert.ok(peaks.slice(5).every((p) => p > 0.9), `the limiter let too little through: ${peaks}`);
  await context.close();
});

test("the audio stops while music and effects are both off, and runs again when one is on", async () => {
  const { context, page, errors } = await openGame();
  await page.keyboard.press("ArrowLeft");
  assert.equal(await audioState(page, "running"), "running");
  await chooseSetting(page, 40033); // music off
  assert.equal(await audioState(page, "running"), "running");
  await chooseSetting(page, 40035); // effects off
  assert.equal(await audioState(page, "suspended"), "suspended");
  await page.keyboard.press("ArrowLeft");
  assert.equal(await audioState(page, "suspended"), "suspended", "a key does not wake it");
  await chooseSetting(page, 40034); // effects on
  assert.equal(await audioState(page, "running"), "running");
  // Both off survives a reload: the page starts with the graph stopped.
  await chooseSetting(page, 40035);
  assert.equal(await audioState(page, "suspended"), "suspended");
  await page.reload();
  await page.waitForFunction(() => window.quenbyReady === true);
  await page.keyboard.press("ArrowLeft");
  assert.equal(await audioState(page, "suspended"), "suspended");
  await chooseSetting(page, 40032);
  assert.equal(await audioState(page, "running"), "running");
  assert.deepEqual(errors, []);
  await context.close();
});

// A phone or tablet: touch, the device's pixel ratio, the mobile viewport.
async function openOnTouchDevice(viewport, deviceScaleFactor) {
  const context = await browser.newContext({ viewport, deviceScaleFactor, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${servers.origin}/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true);
  await page.waitForTimeout(300);
  return { context, page, errors };
}

// Where the picture lies on the screen, in CSS pixels.
const pictureBox = (page) => page.$eval("#screen", (canvas) => {
  const r = canvas.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
});

test("on a phone and a tablet, portrait and landscape, everything is on screen at the page's own zoom", async () => {
  for (const [viewport, ratio, devicePixels] of [[{ width: 390, height: 844 }, 3, 2],
                                                  [{ width: 844, height: 390 }, 3, 3],
                                                  [{ width: 768, height: 1024 }, 2, 3]]) {
    const { context, page, errors } = await openOnTouchDevice(viewport, ratio);
    const seen = await page.evaluate(() => {
      const inside = (element) => {
        const r = element.getBoundingClientRect();
        return r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
      };
      return {
        zoom: visualViewport.scale,
        wider: document.documentElement.scrollWidth > innerWidth,
        outside: [...document.querySelectorAll("#screen, #menubar > .top, #fullscreen, #buttons button, #touch button")]
          .filter((element) => !inside(element)).map((element) => element.id || element.textContent),
        // Captions running past their buttons' padding into the border.
        cut: [...document.querySelectorAll("#buttons button, #touch button, #menubar > .top")]
          .filter((element) => element.scrollWidth > element.clientWidth).map((element) => element.textContent),
      };
    });
    const where = `${viewport.width} x ${viewport.height}`;
    assert.equal(seen.zoom, 1, where);
    assert.equal(seen.wider, false, where);
    assert.deepEqual(seen.outside, [], where);
    assert.deepEqual(seen.cut, [], where);
    // The picture in whole device pixels per picture pixel.
    assert.ok(Math.abs((await pictureBox(page)).width * ratio - 420 * devicePixels) < 0.5, where);
    assert.deepEqual(errors, [], where);
    await context.close();
  }
});

test("on a phone a tap starts a game, dragging steers the car and the throw button throws", async () => {
  const { context, page, errors } = await openOnTouchDevice({ width: 390, height: 844 }, 3);
  await page.evaluate(() => {
    window.keysSent = [];
    // The module binds its export on the first call, replacing the property;
    // a release of no key makes that call before the property is wrapped.
    window.quenbyModule._quenby_key(0, 0);
    const send = window.quenbyModule._quenby_key;
    window.quenbyModule._quenby_key = (code, down) => {
      window.keysSent.push([code, down]);
      send(code, down);
    };
  });
  const box = await pictureBox(page);
  await page.tap("#screen");
  assert.ok(await waitForPictureChange(page, 0, 0, 420, 300, 20, 5000), "the tap did not leave the title");
  await page.waitForTimeout(1500);
  // The throw button throws: a paper ball or a can flies on the road
  // (watched at every animation frame), where none flew before.
  const flying = () => page.evaluate(() => new Promise((resolve) => {
    let most = 0, frames = 0;
    const look = () => {
      most = Math.max(most, window.quenbyModule._quenby_thrown_in_flight());
      if (++frames < 30) requestAnimationFrame(look); else resolve(most);
    };
    look();
  }));
  assert.equal(await flying(), 0);
  const sentBeforeThrow = await page.evaluate(() => window.keysSent.length);
  const thrown = flying();
  await page.tap('#touch button[data-key="throw"]');
  assert.ok(await thrown > 0, "nothing flies after the throw button");
  assert.deepEqual(await page.evaluate((from) => window.keysSent.slice(from), sentBeforeThrow),
                   [[0x20, 1], [0x20, 0]]);
  // Dragging up from the middle of the picture and holding: the car steers
  // into the edge of the road and a life is lost.
  const before = await livesColumns(page);
  const cdp = await context.newCDPSession(page);
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y: y - 40 }] });
  let after = before;
  for (let i = 0; i < 80 && fourthFace(after) > 0.7 * fourthFace(before); ++i) {
    await page.waitForTimeout(100);
    after = await livesColumns(page);
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  assert.ok(fourthFace(after) < 0.7 * fourthFace(before), `fourth face: ${before} then ${after}`);
  // The drag held the up arrow and let it go, and the first tap was Space.
  const all = await page.evaluate(() => window.keysSent);
  assert.deepEqual(all.slice(0, 2), [[0x20, 1], [0x20, 0]]);
  assert.ok(all.some(([code, down]) => code === 0x26 && down === 1) &&
            all.some(([code, down]) => code === 0x26 && down === 0), JSON.stringify(all));
  assert.deepEqual(errors, []);
  await context.close();
});

test("Quit leaves a page that says the game has ended, whose button plays again", async () => {
  const { context, page, errors } = await openGame();
  await page.click("#menubar > .top >> nth=0");
  const quit = page.locator('#menubar .item[data-id="40024"]');
  // The browser's Alt+F4 closes its window: the page's item does not name it.
  assert.equal(await quit.textContent(), swedish.get("[mnu_game_quit_page]"));
  assert.equal(swedish.get("[mnu_game_quit_page]"), "Avsluta");
  await quit.click();
  const ended = page.locator("#ended");
  await ended.waitFor();
  assert.equal(await page.textContent("#ended-text"), "Spelet är avslutat.");
  assert.equal(await page.isVisible("#window"), false);
  assert.equal(await page.evaluate(() => window.quenbyAudio.context.state), "suspended");
  if (process.env.QUENBY_SHOTS) await page.screenshot({ path: path.join(process.env.QUENBY_SHOTS, "end-page.png") });
  await page.click("text=Spela igen");
  await page.waitForFunction(() => window.quenbyReady === true && document.getElementById("ended").hidden);
  // The game again: its window and the title's picture.
  assert.equal(await page.isVisible("#window"), true);
  await page.waitForTimeout(500);
  const title = await pixels(page, 0, 0, 420, 300);
  const colours = new Set();
  for (let i = 0; i < title.length; i += 4) colours.add((title[i] << 16) | (title[i + 1] << 8) | title[i + 2]);
  assert.ok(colours.size > 50, `only ${colours.size} colours after playing again`);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the sound comes back when the tab is shown again after a key had started it", async () => {
  const { context, page, errors } = await openGame();
  await page.keyboard.press("ArrowLeft");
  await page.waitForFunction(() => window.quenbyAudio.synthReady, null, { timeout: 10000 });
  await page.waitForFunction(() => window.quenbyAudio.context.state === "running");
  // The tab hidden and shown again, as the browser tells the page.
  const show = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await show(true);
  await page.waitForFunction(() => window.quenbyAudio.context.state === "suspended");
  await page.waitForTimeout(300);
  await show(false);
  await page.waitForFunction(() => window.quenbyAudio.context.state === "running", null, { timeout: 3000 });
  // The graph runs on: its clock moves and the output carries sound.
  const resumedAt = await page.evaluate(() => window.quenbyAudio.context.currentTime);
  await page.waitForFunction((from) => window.quenbyAudio.context.currentTime > from + 0.5, resumedAt);
  let peak = 0;
  for (let i = 0; i < 40 && peak < 0.01; ++i) {
    await page.waitForTimeout(100);
    peak = await page.evaluate(() => window.quenbyAudio.peak());
  }
  assert.ok(peak >= 0.01, `peak ${peak} after the tab came back`);
  assert.deepEqual(errors, []);
  await context.close();
});

test("on a desktop browser the touch controls do not show", async () => {
  const { context, page } = await openGame();
  assert.equal(await page.$eval("#touch", (element) => getComputedStyle(element).display), "none");
  await context.close();
});
