// The page in a real headless Chromium, against the native program: the same source, options and
// seed must give the same loop, byte for byte, downloaded as a musician would; and the rest of
// what the page promises (progress, Cancel, refusals, converted sounds, the audition, keyboard
// use, a page opened from disk), with no error in the browser's console.
//   node --test web/test/browser_test.mjs
// Settings: LOOPMIX_PAGE (the assembled page), LOOPMIX_NATIVE (the native program),
// LOOPMIX_DEMO_SOUND (the example-sound generator), LOOPMIX_SCREENSHOT (where the picture of the
// finished page goes), LOOPMIX_CHROMIUM (the browser; else chromium on PATH).
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, it } from "node:test";
import puppeteer from "puppeteer-core";
import { readLoop } from "../src/sound_files.js";

const pageDir = resolve(process.env.LOOPMIX_PAGE ?? "build-web/page");
const native = resolve(process.env.LOOPMIX_NATIVE ?? "build/loopmix");
const demoSound = resolve(process.env.LOOPMIX_DEMO_SOUND ?? "build/make_demo_sound");
const screenshot = resolve(process.env.LOOPMIX_SCREENSHOT ?? "build-web/screenshot.png");
const SEED = "31337";
const RUN_TIMEOUT = 120000;

function chromium() {
  if (process.env.LOOPMIX_CHROMIUM) return process.env.LOOPMIX_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error("no chromium on PATH (set LOOPMIX_CHROMIUM)");
}

const scratch = mkdtempSync(join(tmpdir(), "loopmix-browser-"));
const fixture = (name) => join(scratch, "fixtures", name);

function sha256(bytes) {
  return createHash("sha256").update(bytes).digest("hex");
}

function must(result, what) {
  assert.equal(result.status, 0, `${what}: ${result.stderr}${result.stdout}`);
  return result;
}

// The native program on the same source under the same name, options and seed.
function nativeRun(sourcePath, args, seed) {
  const dir = mkdtempSync(join(scratch, "native-"));
  copyFileSync(sourcePath, join(dir, args[0]));
  const result = spawnSync(native, args, {
    cwd: dir,
    env: { ...process.env, SOURCE_DATE_EPOCH: seed },
    stdio: ["ignore", "pipe", "pipe"],
    encoding: "latin1",
  });
  const loopPath = join(dir, args[1]);
  return { stdout: result.stdout, status: result.status, loop: existsSync(loopPath) ? readFileSync(loopPath) : null };
}

function percentages(stdout) {
  return [...stdout.matchAll(/Working (\d+)% /g)].map((m) => Number(m[1]));
}

let server;
let serverUrl;
let browser;
const consoleErrors = [];

// python3's own server, the one the README names, on a port the system picks.
async function startServer() {
  server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", pageDir], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  return new Promise((resolveUrl, reject) => {
    let seen = "";
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const port = /port (\d+)/.exec(seen);
      if (port) resolveUrl(`http://127.0.0.1:${port[1]}/`);
    });
    server.on("exit", (code) => reject(new Error(`http.server ended with ${code}`)));
  });
}

async function openPage(url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(`${url}: ${message.text()}`);
  });
  page.on("pageerror", (error) => consoleErrors.push(`${url}: ${error.message}`));
  await page.goto(url, { waitUntil: "load" });
  await page.bringToFront();
  await page.waitForFunction(() => !document.getElementById("lacks").textContent.includes("could not"), {
    timeout: 10000,
  });
  return page;
}

// Sets the form as a player would leave it; unnamed settings go back to the page's defaults.
async function setOptions(page, options) {
  await page.evaluate((o) => {
    const set = (id, value) => (document.getElementById(id).value = value);
    set("times", o.times ?? "100");
    set("size", o.size ?? "10240");
    set("seed", o.seed ?? "");
    document.getElementById("even").checked = Boolean(o.even);
    document.getElementById("all-add").checked = Boolean(o.allAdd);
    document.getElementById("points").checked = Boolean(o.points);
    document.getElementById("wide").checked = Boolean(o.wide);
    document.getElementById("resample").checked = o.resample ?? true;
    for (const input of document.querySelectorAll("input")) input.dispatchEvent(new Event("input"));
  }, options);
}

async function chooseKind(page, kind) {
  await page.click(`input[name="kind"][value="${kind}"]`);
}

async function upload(page, path) {
  const input = await page.$("#file");
  await input.uploadFile(path);
  await page.waitForFunction(() => !document.getElementById("run").disabled, { timeout: 10000 });
}

async function runToEnd(page) {
  await page.evaluate(() => (globalThis.loopmixPage.lastRun = null));
  await page.click("#run");
  await page.waitForFunction(() => globalThis.loopmixPage.lastRun?.finished, { timeout: RUN_TIMEOUT });
  return page.evaluate(() => {
    const run = globalThis.loopmixPage.lastRun;
    return { args: run.args, raw: run.raw, progress: run.progress, finished: run.finished, converted: run.converted };
  });
}

// Clicks the download link and returns the file that lands, and its name.
async function download(page) {
  const dir = mkdtempSync(join(scratch, "download-"));
  const session = await browser.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
  await page.click("#download");
  // Chromium writes into a hidden or ".crdownload" file and renames it when it is complete.
  let last = null;
  for (let waited = 0; waited < 20000; waited += 100) {
    const done = readdirSync(dir).filter((f) => !f.startsWith(".") && !f.endsWith(".crdownload"));
    if (done.length) {
      const bytes = readFileSync(join(dir, done[0]));
      if (last && last.length === bytes.length) return { name: done[0], bytes };
      last = bytes;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("no download");
}

before(async () => {
  const fixtures = join(scratch, "fixtures");
  must(spawnSync("mkdir", ["-p", fixtures]), "mkdir");
  must(spawnSync(demoSound, [fixture("pad.wav"), "2", "2"], { encoding: "utf8" }), "make_demo_sound");
  // A minute of sound into a loop of twenty million samples: some seconds of work in wasm.
  must(spawnSync(demoSound, [fixture("long.wav"), "60", "1"], { encoding: "utf8" }), "make_demo_sound");
  must(spawnSync("sox", [fixture("pad.wav"), "-b", "16", fixture("pad.flac")], { encoding: "utf8" }), "sox flac");
  must(spawnSync("sox", [fixture("pad.wav"), "-C", "192", fixture("pad.mp3")], { encoding: "utf8" }), "sox mp3");
  must(spawnSync("sox", [fixture("pad.wav"), "-r", "22050", "-c", "1", fixture("pad.ogg")], { encoding: "utf8" }), "sox ogg");
  writeFileSync(fixture("notes.wav"), "these are notes, not a sound\n");
  const ews = nativeRun(fixture("pad.wav"), ["PAD.WAV", "STRINGS.EWS", "/S=40000"], "1");
  writeFileSync(fixture("STRINGS.EWS"), ews.loop);
  serverUrl = await startServer();
  const userDataDir = mkdtempSync(join(scratch, "profile-"));
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({ executablePath: chromium(), headless: true, userDataDir, args });
});

after(async () => {
  await browser?.close();
  server?.kill();
  rmSync(scratch, { recursive: true, force: true });
});

// Each row: how the form is set, the source, and the command line the page must give the program.
const SAME_AS_NATIVE = [
  { name: "a WAV loop", source: "pad.wav", kind: "wav", options: {}, args: ["PAD.WAV", "PADLOOP.WAV"] },
  // No kind chosen, after a WAV loop: an EWS source makes an EWS loop, its parameters passed through.
  {
    name: "an EWS loop of an EWS source",
    source: "STRINGS.EWS",
    options: { times: "50", allAdd: true },
    args: ["STRINGS.EWS", "STRINGSLOOP.EWS", "/T=50", "/Z"],
  },
  {
    name: "a WAV loop with loop points (/L)",
    source: "pad.wav",
    kind: "wav",
    options: { times: "300", points: true },
    args: ["PAD.WAV", "PADLOOP.WAV", "/T=300", "/L"],
  },
  {
    name: "an EWS loop, evenly spaced (/R)",
    source: "pad.wav",
    kind: "ews",
    options: { size: "22050", even: true },
    args: ["PAD.WAV", "PADLOOP.EWS", "/S=22050", "/R"],
  },
];

describe("the page served by python3 -m http.server", () => {
  let page;
  before(async () => {
    page = await openPage(serverUrl);
  });

  it("is driven by keyboard alone: Enter on the chooser button opens the file chooser, Enter runs", async () => {
    await page.focus("#choose");
    const chooser = page.waitForFileChooser();
    // A round trip to the page, so that the chooser is being watched for before the key goes:
    // a key sent right behind the request can open a chooser that nobody sees.
    await page.evaluate(() => 0);
    await page.keyboard.press("Enter");
    await (await chooser).accept([fixture("pad.wav")]);
    await page.waitForFunction(() => !document.getElementById("run").disabled);
    await setOptions(page, { seed: SEED });
    await page.evaluate(() => (globalThis.loopmixPage.lastRun = null));
    await page.focus("#run");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => globalThis.loopmixPage.lastRun?.finished, { timeout: RUN_TIMEOUT });
    assert.match(await page.$eval("#status", (e) => e.textContent), /^Done: PADLOOP\.WAV\./);
  });

  for (const row of SAME_AS_NATIVE) {
    it(`makes ${row.name} byte for byte as the native program, with its console and progress`, async () => {
      await upload(page, fixture(row.source));
      if (row.kind) await chooseKind(page, row.kind);
      await setOptions(page, { ...row.options, seed: SEED });
      const run = await runToEnd(page);
      assert.deepEqual(run.args, row.args);
      const expected = nativeRun(fixture(row.source), row.args, SEED);
      assert.equal(expected.status, 0);
      assert.equal(run.raw, expected.stdout, "the console shows every byte the program prints");
      // The bar moves with the program's own percentages, each once, in order, to 100.
      assert.deepEqual(run.progress, percentages(expected.stdout));
      assert.ok(run.progress.every((p, i) => i === 0 || p > run.progress[i - 1]));
      assert.equal(run.progress.at(-1), 100);
      assert.equal(await page.$eval("#progress", (e) => e.value), 100);
      const loop = await download(page);
      assert.equal(loop.name, row.args[1]);
      assert.equal(sha256(loop.bytes), sha256(expected.loop));
    });
  }

  it("plays exactly the loop's samples, round and round, without the closing sample", async () => {
    await upload(page, fixture("pad.wav"));
    await chooseKind(page, "wav");
    await setOptions(page, { seed: SEED, size: "7000" });
    await runToEnd(page);
    const loop = readLoop(new Uint8Array((await download(page)).bytes));
    const laps = await page.evaluate(async () => Array.from(await globalThis.loopmixPage.renderLaps(3)));
    const n = loop.samples.length - 1;
    assert.equal(n, 7000);
    assert.equal(laps.length, 3 * n);
    const differing = laps.findIndex((v, k) => v !== loop.samples[k % n] / 32768);
    assert.equal(differing, -1, `sample ${differing} of the three laps is not the loop's`);
  });

  // Cancel, and Escape on the page, which stands for the console's Escape key.
  const CANCELS = [
    { how: "Cancel", act: (page) => page.click("#cancel") },
    { how: "Escape", act: (page) => page.keyboard.press("Escape") },
  ];
  for (const { how, act } of CANCELS) {
    it(`stops a long run at ${how}, leaving no loop to download`, async () => {
      await upload(page, fixture("long.wav"));
      await chooseKind(page, "wav");
      await setOptions(page, { seed: SEED, times: "65535", size: "20000000" });
      await page.evaluate(() => (globalThis.loopmixPage.lastRun = null));
      await page.click("#run");
      await page.waitForFunction(() => globalThis.loopmixPage.lastRun?.progress.length > 0, { timeout: RUN_TIMEOUT });
      await act(page);
      const run = await page.evaluate(() => globalThis.loopmixPage.lastRun);
      assert.equal(run.finished, "Cancelled: nothing was written.");
      assert.ok(run.progress.at(-1) < 100, "the run was cancelled before its end");
      const printed = run.raw;
      await new Promise((r) => setTimeout(r, 1000));
      assert.equal(await page.evaluate(() => globalThis.loopmixPage.lastRun.raw), printed, "nothing more is printed");
      assert.equal(await page.$eval("#result", (e) => e.hidden), true);
      assert.equal(await page.$eval("#download", (e) => e.hasAttribute("href")), false);
      assert.equal(await page.$eval("#run", (e) => e.disabled), false, "the next run can start");
    });
  }

  it("shows the program's refusal of a file without sound", async () => {
    await upload(page, fixture("notes.wav"));
    await chooseKind(page, "wav");
    await setOptions(page, { seed: SEED });
    const run = await runToEnd(page);
    assert.equal(run.raw, nativeRun(fixture("notes.wav"), run.args, SEED).stdout);
    assert.match(await page.$eval("#console", (e) => e.textContent), /No sound data in NOTES\.WAV\n/);
    assert.equal(run.finished, "LOOPMIX ended with exit code 1.");
    assert.equal(await page.$eval("#result", (e) => e.hidden), true);
  });

  it("converts a FLAC file made by sox at its own rate: the loop of the same samples", async () => {
    await upload(page, fixture("pad.flac"));
    await setOptions(page, { seed: SEED, resample: false });
    const run = await runToEnd(page);
    assert.match(run.converted, /^Converted by the browser: pad\.flac \(44100 Hz\) at 44100 Hz as a 16-bit WAV of 2 channels\./);
    assert.deepEqual(run.args, ["PAD.WAV", "PADLOOP.WAV"]);
    // FLAC is lossless, so the WAV the page hands over holds pad.wav's very samples.
    const expected = nativeRun(fixture("pad.wav"), run.args, SEED);
    assert.equal(run.raw, expected.stdout);
    assert.equal(sha256((await download(page)).bytes), sha256(expected.loop));
  });

  // Lossy files made by sox, each resampled to the clock's rate nearest its own.
  const LOSSY = [
    { file: "pad.mp3", from: 44100, to: 44643, channels: "2 channels" },
    { file: "pad.ogg", from: 22050, to: 22321, channels: "1 channel" },
  ];
  for (const row of LOSSY) {
    it(`converts ${row.file}, resampled from ${row.from} Hz to the sampler's nearest rate`, async () => {
      await upload(page, fixture(row.file));
      await setOptions(page, { seed: SEED });
      const run = await runToEnd(page);
      assert.equal(
        run.converted,
        `Converted by the browser: ${row.file} (${row.from} Hz) resampled to ${row.to} Hz, the sampler's ` +
          `nearest rate, as a 16-bit WAV of ${row.channels}.`,
      );
      assert.match(run.finished, /^Done: PADLOOP\.WAV\./);
      const loop = readLoop(new Uint8Array((await download(page)).bytes));
      assert.equal(loop.rate, row.to);
      assert.equal(loop.samples.length, 10241);
    });
  }

  it("plays the loop as soon as it is made, and leaves a picture of the finished page", async () => {
    await upload(page, fixture("pad.wav"));
    await chooseKind(page, "wav");
    await setOptions(page, { seed: SEED, times: "200", points: true });
    await runToEnd(page);
    assert.equal(await page.$eval("#play", (e) => e.getAttribute("aria-pressed")), "true");
    // Fed to the speakers, not only marked as playing.
    assert.equal(await page.evaluate(() => globalThis.loopmixPage.audioState()), "running");
    await page.screenshot({ path: screenshot, fullPage: true });
    assert.ok(existsSync(screenshot));
  });
});

describe("the page opened straight from disk", () => {
  it("makes the same loop as the native program, with nothing fetched", async () => {
    const page = await openPage(pathToFileURL(join(pageDir, "index.html")).href);
    await upload(page, fixture("pad.wav"));
    await setOptions(page, { seed: SEED, times: "150" });
    const run = await runToEnd(page);
    const expected = nativeRun(fixture("pad.wav"), run.args, SEED);
    assert.equal(run.raw, expected.stdout);
    assert.equal(sha256((await download(page)).bytes), sha256(expected.loop));
  });
});

describe("a browser without WebAssembly", () => {
  it("is told what it lacks, and offers no run", async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => delete globalThis.WebAssembly);
    await page.goto(serverUrl, { waitUntil: "load" });
    assert.equal(await page.$eval("#lacks", (e) => e.hidden), false);
    assert.equal(await page.$eval("#lacks", (e) => e.textContent), "This browser lacks WebAssembly (for LOOPMIX itself).");
    await (await page.$("#file")).uploadFile(fixture("pad.wav"));
    await page.waitForFunction(() => document.getElementById("source-note").textContent.startsWith("pad.wav"));
    assert.equal(await page.$eval("#run", (e) => e.disabled), true);
    await page.close();
  });
});

describe("the browser's console", () => {
  it("holds no error from any of the pages", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
