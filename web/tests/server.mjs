// The browser tests' servers on 127.0.0.1: the page (build-web/) with the
// checks and benchmark modules (its files sent brotli or gzip compressed
// where the build made such copies and the browser takes them, with a
// validator so that a kept copy is checked rather than sent again), score servers that do or do not allow the page's origin,
// and a redirect host that records the pages the game opens.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const pageDir = path.join(top, "build-web");
export const checksDir = path.join(top, "build-web-cmake/tests/web");
export const benchDir = path.join(top, "build-web-cmake/bench");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".sf2": "application/octet-stream",
  ".webmanifest": "application/manifest+json", ".png": "image/png",
};

const checksPage = `<!doctype html><meta charset="utf-8"><title>checks</title>
<script src="/checks/quenby_web_checks.js"></script>
<script>
  const environment = {};
  for (const [name, value] of new URLSearchParams(location.search)) environment[name] = value;
  createChecksModule({ preRun: [(m) => Object.assign(m.ENV, environment)] })
    .then((m) => { window.checks = m; });
</script>`;

const benchPage = `<!doctype html><meta charset="utf-8"><title>bench</title>
<script src="/bench/quenby_web_bench.js"></script>
<script>createBenchModule().then((m) => { window.bench = m; });</script>`;

// The blit's tests compiled for the browser: their output and exit status.
const drawPathsPage = `<!doctype html><meta charset="utf-8"><title>draw paths</title>
<script src="/checks/quenby_web_draw_paths.js"></script>
<script>
  const lines = [];
  createDrawPathsModule({ print: (line) => lines.push(line), printErr: (line) => lines.push(line),
                          onExit: (status) => { window.drawPaths = { status, lines }; } });
</script>`;

// Debian's chromium on the search path (or QUENBY_CHROMIUM), headless.
export function launchChromium() {
  const executablePath = process.env.QUENBY_CHROMIUM ||
    execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
  return chromium.launch({
    executablePath,
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic"],
  });
}

function listen(handler) {
  return new Promise((resolve) => {
    const server = http.createServer(handler);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

function serveFile(request, response, file) {
  const accepted = request.headers["accept-encoding"] || "";
  const encodings = [["br", ".br"], ["gzip", ".gz"]].filter(([name]) => accepted.includes(name));
  const [encoding, sent] = encodings.map(([name, suffix]) => [name, file + suffix])
    .find(([, candidate]) => fs.existsSync(candidate)) || [null, file];
  fs.stat(sent, (statError, stat) => {
    if (statError || !stat.isFile()) {
      response.writeHead(404).end();
      return;
    }
    const tag = `"${stat.size}-${stat.mtimeMs}-${encoding || "identity"}"`;
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                      "Cache-Control": "no-cache", ETag: tag, Vary: "Accept-Encoding" };
    if (encoding) headers["Content-Encoding"] = encoding;
    if (request.headers["if-none-match"] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    fs.readFile(sent, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { ...headers, "Content-Length": bytes.length });
      response.end(bytes);
    });
  });
}

// One score server: answer is the text it sends, allowOrigin whether it
// tells the browser that other origins may read it.
async function scoreServer(answer, allowOrigin) {
  const requests = [];
  const server = await listen((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      requests.push({ method: request.method, url: request.url, headers: request.headers,
                      body: Buffer.concat(chunks).toString("latin1") });
      const headers = { "Content-Type": "text/plain" };
      if (allowOrigin) headers["Access-Control-Allow-Origin"] = "*";
      response.writeHead(200, headers).end(answer);
    });
  });
  return { server, requests, host: `127.0.0.1:${server.address().port}` };
}

// A score server that takes the request and never answers; closed counts
// the requests whose connection the browser dropped.
async function hangingServer() {
  const requests = [];
  const held = new Set();
  const state = { closed: 0 };
  const server = await listen((request, response) => {
    requests.push({ method: request.method, url: request.url });
    held.add(response);
    request.on("data", () => {});
    response.on("close", () => {
      held.delete(response);
      state.closed += 1;
    });
  });
  const close = () => {
    for (const response of held) response.destroy();
    server.close();
  };
  return { server, requests, state, close, host: `127.0.0.1:${server.address().port}` };
}

export async function startServers() {
  const page = await listen((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    const pages = { "/checks.html": checksPage, "/bench.html": benchPage, "/draw_paths.html": drawPathsPage };
    if (pages[url.pathname]) {
      // The benchmark's page is cross-origin isolated, where the browser's
      // clock has its fine resolution (5 us, not 100 us) for timing a tick.
      const isolated = url.pathname === "/bench.html"
        ? { "Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp" } : {};
      response.writeHead(200, { "Content-Type": types[".html"], ...isolated }).end(pages[url.pathname]);
      return;
    }
    const [dir, rest] = url.pathname.startsWith("/checks/")
      ? [checksDir, url.pathname.slice("/checks/".length)]
      : url.pathname.startsWith("/bench/")
        ? [benchDir, url.pathname.slice("/bench/".length)]
        : [pageDir, url.pathname === "/" ? "index.html" : url.pathname.slice(1)];
    const file = path.join(dir, path.normalize(rest));
    if (!file.startsWith(dir)) {
      response.writeHead(403).end();
      return;
    }
    serveFile(request, response, file);
  });
  const opened = [];
  const redirect = await listen((request, response) => {
    if (request.url === "/favicon.ico") {
      response.writeHead(404).end();
      return;
    }
    opened.push(request.url);
    response.writeHead(200, { "Content-Type": "text/html" }).end("<title>redirect</title>");
  });
  const servers = {
    page, redirect, opened,
    origin: `http://127.0.0.1:${page.address().port}`,
    redirectHost: `127.0.0.1:${redirect.address().port}`,
    accepting: await scoreServer("0\n1", true),
    refusingOrigin: await scoreServer("0\n1", false),
    unknownUser: await scoreServer("2\n1", true),
    hanging: await hangingServer(),
  };
  servers.close = () => {
    for (const s of [page, redirect, servers.accepting.server, servers.refusingOrigin.server,
                     servers.unknownUser.server]) s.close();
    servers.hanging.close();
  };
  return servers;
}
