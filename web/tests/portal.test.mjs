// The page and the portal's own pages in Debian's chromium, headless, on the
// real competition server's origin: the server (build/src/portal) serves the
// page's files under /play/, takes its score report at /r0005.asp and
// answers the pages the game opens.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import http from "node:http";
import { execFileSync, spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { pageDir, checksDir, launchChromium } from "./server.mjs";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const portalProgram = path.join(process.env.QUENBY_NATIVE_BUILD_DIR || path.join(top, "build"),
                                "src/portal/quenby_portal");

// The page's files and the checks module, copied (the server serves nothing
// that lies outside its folder), with a checks page whose address names the
// environment and which, as the page does, runs the module from bytes it
// fetched and gives it those bytes as its own file.
function webRoot(folder) {
  const root = path.join(folder, "web");
  fs.mkdirSync(path.join(root, "checks"), { recursive: true });
  for (const name of fs.readdirSync(pageDir)) fs.copyFileSync(path.join(pageDir, name), path.join(root, name));
  for (const name of ["quenby_web_checks.js", "quenby_web_checks.wasm"]) {
    fs.copyFileSync(path.join(checksDir, name), path.join(root, "checks", name));
  }
  fs.writeFileSync(path.join(root, "checks.html"), `<!doctype html><meta charset="utf-8"><title>checks</title>
<script src="checks/quenby_web_checks.js"></script>
<script>
  const environment = {};
  for (const [name, value] of new URLSearchParams(location.search)) environment[name] = value;
  fetch("checks/quenby_web_checks.wasm").then((answer) => answer.arrayBuffer())
    .then((bytes) => createChecksModule({
      wasmBinary: bytes,
      preRun: [(m) => {
        Object.assign(m.ENV, environment);
        if (environment.bytes === "none") return;
        m.FS.mkdir("/quenby");
        m.FS.writeFile("/quenby/module.wasm", new Uint8Array(bytes));
      }],
    }))
    .then((m) => { window.checks = m; });
</script>`);
  return root;
}

let folder;
let portal;
let origin;
let host;
let browser;

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "quenby-portal-web-"));
  const database = `sqlite:${path.join(folder, "portal.db")}`;
  // The checks module's login, and one of the player's own.
  for (const [address, password] of [["anna@example.se", "hemligt"], ["tarvo@example.org", "secret12"]]) {
    execFileSync(portalProgram, ["--database", database, "admin", "add-player", address], { input: `${password}\n` });
  }
  // The released builds: the page's module and the checks module, by their
  // files, as an operator names them.
  const root = webRoot(folder);
  portal = spawn(portalProgram, ["--listen", "127.0.0.1:0", "--database", database, "--data", folder,
                                 "--web-root", root, "--smtp-relay", `file:${folder}`,
                                 "--accept-build", path.join(root, "quenby_cruise.wasm"),
                                 "--accept-build", path.join(root, "checks", "quenby_web_checks.wasm"),
                                 "--password-ops", "1", "--password-memory-kib", "64"],
                 { stdio: ["ignore", "pipe", "inherit"] });
  origin = await new Promise((resolve, reject) => {
    let out = "";
    portal.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (match) resolve(match[1]);
    });
    portal.on("exit", (code) => reject(new Error(`quenby_portal ended with ${code}`)));
  });
  host = origin.replace("http://", "");
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  portal?.kill("SIGTERM");
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// The checks module's registration of points (120) on the portal's origin,
// with the replay file's bytes in hex as the game that reached them.
async function register(context, extra = {}, points = 120, replayHex = "") {
  const page = await context.newPage();
  const query = new URLSearchParams({ QUENBY_SCORE_SERVER: host, QUENBY_PORTAL_HOST: host,
                                      QUENBY_REDIRECT_HOST: host, ...extra });
  await page.goto(`${origin}/play/checks.html?${query}`);
  await page.waitForFunction(() => window.checks !== undefined);
  const answer = await page.evaluate(async ([points, replayHex]) => {
    const at = await window.checks.ccall("check_registration", "number", ["number", "string"],
                                         [points, replayHex], { async: true });
    return JSON.parse(window.checks.UTF8ToString(at));
  }, [points, replayHex]);
  await page.close();
  return answer;
}

test("the page starts from the portal's own origin", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${origin}/play/index.html`);
  await page.waitForFunction(() => window.quenbyReady === true, null, { timeout: 30000 });
  assert.deepEqual(errors, []);
  // The module has the bytes it runs from as its own file, the one a score
  // report names the build by.
  const own = await page.evaluate(() => window.quenbyModule.FS.readFile("/quenby/module.wasm"));
  const served = fs.readFileSync(path.join(pageDir, "quenby_cruise.wasm"));
  assert.equal(Object.keys(own).length, served.length);
  assert.ok(Buffer.from(Object.values(own)).equals(served));
  await context.close();
});

test("a module that is not given its own bytes names no build: the portal sends it to the update page and lists nothing", async () => {
  const context = await browser.newContext({ locale: "en-GB" });
  const answer = await register(context, { bytes: "none" });
  // Checksum and length 0: not a released build, stored unranked (5), and
  // the latest release's code opens the update page.
  assert.equal(answer.result, 5);
  assert.equal(answer.outcome, "closes");
  assert.deepEqual(answer.pages, [`${origin}/version.asp?gameid=2`]);
  const page = await context.newPage();
  await page.goto(answer.pages[0]);
  assert.match(await page.textContent("main"), /A newer version of the game is out \(version 2\)/);
  await page.goto(`${origin}/leaderboard?period=all`);
  assert.match(await page.textContent("main"), /No scores yet\./);
  await context.close();
});

test("the page's score report names its module as the build, is ranked, and stands on the leaderboard", async () => {
  const context = await browser.newContext({ locale: "en-GB" });
  const answer = await register(context);
  // The module's checksum and length are a released build and the report
  // carries the best score's two stored words: accepted, and the dialog
  // opens the personal page and closes.
  assert.equal(answer.result, 0);
  assert.equal(answer.outcome, "closes");
  assert.deepEqual(answer.captions, ["sending"]);
  assert.equal(answer.pages.length, 1);
  assert.ok(answer.pages[0].startsWith(`${origin}/user/default.asp?`), answer.pages[0]);
  const page = await context.newPage();
  await page.goto(`${origin}/leaderboard?period=all`);
  const rows = await page.$$eval("main table tr", (lines) => lines
    .map((line) => [...line.querySelectorAll("td")].map((cell) => cell.textContent))
    .filter((cells) => cells.length > 0));
  assert.deepEqual(rows.map((cells) => cells.slice(0, 3)), [["1", "a***", "120"]]);
  const board = await (await fetch(`${origin}/api/leaderboard?period=all`)).json();
  assert.deepEqual(board.map(({ rank, name, score }) => ({ rank, name, score })),
                   [{ rank: 1, name: "a***", score: 120 }]);
  await context.close();
});

test("the page sends the replay of its best game after the report, and the portal proves it", async () => {
  const context = await browser.newContext({ locale: "en-GB" });
  // Space hammered until game over at 93 points, from the test corpus.
  const replay = fs.readFileSync(path.join(top, "tests/runner/replays/fire_hammered.qcr")).toString("hex");
  const answer = await register(context, {}, 93, replay.toUpperCase());
  assert.equal(answer.result, 0);
  assert.equal(answer.outcome, "closes");
  let board = [];
  for (let tries = 0; tries < 300 && board.length === 0; ++tries) {
    board = await (await fetch(`${origin}/api/leaderboard?period=all&proved=1`)).json();
    if (board.length === 0) await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.deepEqual(board.map(({ rank, name, score, proved }) => ({ rank, name, score, proved })),
                   [{ rank: 1, name: "a***", score: 93, proved: true }]);
  await context.close();
});

// The game's page on the portal's origin, its score server given, in a
// language; ready to play.
async function openGame(context, language, scoreServer = host) {
  const page = await context.newPage();
  const query = new URLSearchParams({ QUENBY_SCORE_SERVER: scoreServer, QUENBY_PORTAL_HOST: host,
                                      QUENBY_REDIRECT_HOST: host, QUENBY_LANG: language });
  await page.goto(`${origin}/play/index.html?${query}`);
  await page.waitForFunction(() => window.quenbyReady === true, null, { timeout: 30000 });
  return page;
}

// Internet › the high scores (40050): the page's dialog.
async function openHighScores(page) {
  await page.click("#menubar > .top >> nth=2");
  await page.click('#menubar .item[data-id="40050"]');
  const dialog = page.locator(".dialog.scores");
  await dialog.waitFor();
  return dialog;
}

// The dialog's rows as shown: rank, name, score, and "bold" for a bold row.
function shownRows(dialog) {
  return dialog.locator("tr").evaluateAll((rows) => rows.map((row) => [
    ...[...row.cells].map((cell) => cell.textContent),
    ...(Number(getComputedStyle(row.cells[1]).fontWeight) >= 700 ? ["bold"] : [])]));
}

test("the page's Topplista lists the registered score with the player's own line bold, in Swedish and in English", async () => {
  const context = await browser.newContext({ locale: "sv-SE" });
  // The checks module registers 120 points as anna@example.se; the page
  // knows her as its last login.
  assert.equal((await register(context)).result, 0);
  await context.addInitScript(() => window.localStorage.setItem(
    "zentivo/Quenby_Cruise_(Tarvo_Edition)/lastLogin", "string:anna@example.se"));
  const swedish = await openGame(context, "sv");
  const errors = [];
  swedish.on("pageerror", (error) => errors.push(error.message));
  let dialog = await openHighScores(swedish);
  await dialog.locator("tr").first().waitFor();
  assert.equal(await dialog.locator(".title").textContent(), "Topplista");
  assert.deepEqual(await shownRows(dialog), [["1.", "a***", "120", "bold"]]);
  assert.equal(await dialog.locator("p.own").textContent(), "Din placering: 1. a*** 120");
  assert.equal(Number(await dialog.locator("p.own").evaluate((p) => getComputedStyle(p).fontWeight)), 700);
  assert.deepEqual(await dialog.locator("button").allTextContents(), ["OK"]);
  if (process.env.QUENBY_SHOTS) await swedish.screenshot({ path: path.join(process.env.QUENBY_SHOTS, "topplista-sv.png") });
  // Escape closes it and the game goes on.
  await swedish.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  await swedish.close();
  const english = await openGame(context, "en");
  dialog = await openHighScores(english);
  await dialog.locator("tr").first().waitFor();
  assert.equal(await dialog.locator(".title").textContent(), "High scores");
  assert.deepEqual(await shownRows(dialog), [["1.", "a***", "120", "bold"]]);
  assert.equal(await dialog.locator("p.own").textContent(), "Your place: 1. a*** 120");
  if (process.env.QUENBY_SHOTS) await english.screenshot({ path: path.join(process.env.QUENBY_SHOTS, "topplista-en.png") });
  await dialog.locator("button", { hasText: "OK" }).click();
  await dialog.waitFor({ state: "detached" });
  assert.deepEqual(errors, []);
  await context.close();
});

test("the page's Topplista offers the retry when the server cannot be reached, and the retry lists the scores once it is up", async () => {
  // A port nobody listens on, then a server there that hands the portal's
  // list on and lets the page's origin read it.
  const probe = http.createServer();
  await new Promise((resolve) => probe.listen(0, "127.0.0.1", resolve));
  const port = probe.address().port;
  await new Promise((resolve) => probe.close(resolve));
  const context = await browser.newContext({ locale: "sv-SE" });
  const page = await openGame(context, "sv", `127.0.0.1:${port}`);
  const dialog = await openHighScores(page);
  const retry = dialog.locator("button", { hasText: "Försök igen" });
  await retry.waitFor();
  assert.equal(await dialog.locator("p.status").textContent(), "Topplistan kunde inte hämtas från servern.");
  assert.equal(await dialog.locator("tr").count(), 0);
  const relay = http.createServer(async (request, response) => {
    const answer = await fetch(`${origin}${request.url}`);
    response.writeHead(answer.status, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" })
      .end(Buffer.from(await answer.arrayBuffer()));
  });
  await new Promise((resolve) => relay.listen(port, "127.0.0.1", resolve));
  try {
    await retry.click();
    await dialog.locator("tr").first().waitFor();
    assert.deepEqual(await shownRows(dialog), [["1.", "a***", "120"]]);
    assert.equal(await dialog.locator("button", { hasText: "Försök igen" }).count(), 0);
    assert.equal(await dialog.locator("p.own").count(), 0);
  } finally {
    relay.close();
  }
  await context.close();
});

test("the game's personal page link signs in with a cookie the page's script cannot read", async () => {
  const context = await browser.newContext({ javaScriptEnabled: false, locale: "en-GB" });
  const page = await context.newPage();
  const query = new URLSearchParams({ computerid: "33221100-5544-7766-8899-AABBCCDDEEFF", gameid: "38",
                                      loginname: "tarvo@example.org", loginpassword: "secret12", showable: "1" });
  const response = await page.goto(`${origin}/user/default.asp?${query}`);
  assert.equal(response.status(), 200);
  assert.equal(page.url(), `${origin}/user/`);
  assert.match(await page.textContent("main"), /Signed in as tarvo@example.org/);
  const cookies = await context.cookies();
  const session = cookies.find((cookie) => cookie.name === "quenby_session");
  assert.ok(session);
  assert.equal(session.httpOnly, true);
  assert.equal(session.sameSite, "Lax");
  await page.goto(`${origin}/leaderboard?period=all`);
  assert.match(await page.textContent("h1"), /All-time high scores/);
  await page.click("text=På svenska");
  assert.match(await page.textContent("h1"), /Topplista genom tiderna/);
  await context.close();
});

test("a wrong password on the game's link gets the sign-in page, whose link is the reminder", async () => {
  const context = await browser.newContext({ javaScriptEnabled: false, locale: "sv-SE" });
  const page = await context.newPage();
  const query = new URLSearchParams({ computerid: "33221100-5544-7766-8899-AABBCCDDEEFF", gameid: "38",
                                      loginname: "tarvo@example.org", loginpassword: "wrong12", showable: "1" });
  const response = await page.goto(`${origin}/user/default.asp?${query}`);
  assert.equal(response.status(), 403);
  assert.match(await page.textContent("main"), /Fel e-postadress eller lösenord/);
  await page.click("text=Glömt lösenordet?");
  assert.equal(page.url(), `${origin}/getpass.asp?mail=tarvo%40example.org`);
  assert.equal(await page.inputValue("#mail"), "tarvo@example.org");
  await page.click("button[type=submit]");
  assert.match(await page.textContent("main"), /Om adressen hör till ett konto har vi skickat en länk/);
  assert.equal(fs.readdirSync(folder).filter((name) => name.endsWith(".eml")).length, 1);
  await context.close();
});
