// The page and the portal's own pages in Debian's chromium, headless, on the
// real competition server's origin: the server (build/src/portal) serves the
// page's files under /play/, takes its score report at /r0005.asp and
// answers the pages the game opens.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync, spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { pageDir, checksDir } from "./server.mjs";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const portalProgram = path.join(process.env.QUENBY_NATIVE_BUILD_DIR || path.join(top, "build"),
                                "src/portal/quenby_portal");

function chromiumPath() {
  if (process.env.QUENBY_CHROMIUM) return process.env.QUENBY_CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
}

// The page's files and the checks module, copied (the server serves nothing
// that lies outside its folder), with a checks page whose address names the
// environment.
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
  createChecksModule({ preRun: [(m) => Object.assign(m.ENV, environment)] })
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
  portal = spawn(portalProgram, ["--listen", "127.0.0.1:0", "--database", database, "--data", folder,
                                 "--web-root", webRoot(folder), "--smtp-relay", `file:${folder}`,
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
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic"],
  });
});

after(async () => {
  await browser?.close();
  portal?.kill("SIGTERM");
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// The checks module's registration of 120 points on the portal's origin.
async function register(context) {
  const page = await context.newPage();
  const query = new URLSearchParams({ QUENBY_SCORE_SERVER: host, QUENBY_PORTAL_HOST: host,
                                      QUENBY_REDIRECT_HOST: host });
  await page.goto(`${origin}/play/checks.html?${query}`);
  await page.waitForFunction(() => window.checks !== undefined);
  const answer = await page.evaluate(async () => {
    const at = await window.checks.ccall("check_registration", "number", ["number"], [120], { async: true });
    return JSON.parse(window.checks.UTF8ToString(at));
  });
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
  await context.close();
});

test("the page's score report reaches the portal on its own origin, which sends an unknown build to the update page", async () => {
  const context = await browser.newContext({ locale: "en-GB" });
  const answer = await register(context);
  // The page has no executable whose checksum and length could name a
  // released build, and the checks module keeps no stored copies of a best
  // score: the portal stores the report flagged (4) and answers with the
  // latest release's code, so the dialog opens the update page and closes.
  assert.equal(answer.result, 4);
  assert.equal(answer.outcome, "closes");
  assert.deepEqual(answer.captions, ["sending"]);
  assert.deepEqual(answer.pages, [`${origin}/version.asp?gameid=2`]);
  const page = await context.newPage();
  await page.goto(answer.pages[0]);
  assert.match(await page.textContent("main"), /A newer version of the game is out \(version 2\)/);
  await page.goto(`${origin}/leaderboard?period=all`);
  assert.match(await page.textContent("main"), /No scores yet\./);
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
