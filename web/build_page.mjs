// Assembles the servable page: index.html at the root of OUT and all it needs beside it.
//   node web/build_page.mjs PROGRAM.wasm OUT
// The scripts are bundled as classic scripts, the worker's inside the page's own, and the program
// comes twice, as loopmix.wasm for a server and as loopmix-wasm.js for a page opened from disk,
// where the browser fetches nothing (see src/runner.js).
import { build } from "esbuild";
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [program, out] = process.argv.slice(2);
if (!program || !out) {
  console.error("usage: node build_page.mjs PROGRAM.wasm OUT");
  process.exit(2);
}

const common = { bundle: true, format: "iife", target: "es2022", minify: true, legalComments: "none", write: false };
const worker = await build({ ...common, entryPoints: [join(here, "src/worker.js")] });
const page = await build({
  ...common,
  entryPoints: [join(here, "src/main.js")],
  define: { WORKER_SOURCE: JSON.stringify(worker.outputFiles[0].text) },
});

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
const wasm = readFileSync(program);
writeFileSync(join(out, "loopmix.js"), page.outputFiles[0].contents);
writeFileSync(join(out, "loopmix.wasm"), wasm);
writeFileSync(join(out, "loopmix-wasm.js"), `globalThis.LOOPMIX_WASM_BASE64="${wasm.toString("base64")}";\n`);
copyFileSync(join(here, "index.html"), join(out, "index.html"));
copyFileSync(join(here, "loopmix.css"), join(out, "loopmix.css"));
// The shim is bundled into the scripts; its licence goes with it.
const shim = join(here, "node_modules/@bjorn3/browser_wasi_shim");
const licence = ["LICENSE-MIT", "LICENSE-APACHE"].map((f) => readFileSync(join(shim, f), "utf8")).join("\n\n");
// The program carries parts of the WASI C library; its terms as the Debian package that the build
// links states them. (libc++'s Apache-2.0 with LLVM exceptions asks no notice of a compiled program.)
const libcCopyright = "/usr/share/doc/wasi-libc/copyright";
const libc = existsSync(libcCopyright)
  ? `\n\nloopmix.wasm holds parts of the WASI C library (wasi-libc):\n\n${readFileSync(libcCopyright, "utf8")}`
  : "";
writeFileSync(join(out, "THIRD-PARTY.txt"), `@bjorn3/browser_wasi_shim, bundled into loopmix.js\n\n${licence}${libc}`);
