// The last step of the page's build (scripts/build-web.sh): writes the
// service worker with the list of the page's files and a version made from
// their contents, then a gzip and a brotli copy of each file that
// compresses (FILE.gz, FILE.br), for a server that sends those.
//   node web/build/finish_page.mjs OUT_DIR SERVICE_WORKER_TEMPLATE
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const [out, template] = process.argv.slice(2);
const names = fs.readdirSync(out).filter((name) => !/\.(gz|br)$/.test(name)).sort();
const hash = crypto.createHash("sha256");
for (const name of names) hash.update(name).update(fs.readFileSync(path.join(out, name)));
const files = ["./", ...names.filter((name) => name !== "service_worker.js")];
fs.writeFileSync(path.join(out, "service_worker.js"), fs.readFileSync(template, "utf8")
  .replace("@VERSION@", hash.digest("hex").slice(0, 16))
  .replace("@FILES@", JSON.stringify(files)));

for (const name of [...names, "service_worker.js"]) {
  if (/\.png$/.test(name)) continue;  // already compressed
  const bytes = fs.readFileSync(path.join(out, name));
  fs.writeFileSync(path.join(out, name + ".gz"), zlib.gzipSync(bytes, { level: 9 }));
  fs.writeFileSync(path.join(out, name + ".br"), zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }));
}
