// The page: a sound in, the options as the command line takes them, one run of the program in a
// worker with its console shown as it prints, then the loop heard, seen and downloaded.
import { Audition, LOWEST_RATE, renderLaps } from "./audition.js";
import { drawSeam, drawSpectra, drawWaveform, spectrum } from "./pictures.js";
import { nativeRate } from "./native_rate.js";
import { loadProgram, startRun } from "./runner.js";
import { PERIOD_CLOCK_HZ, clockPeriod, encodeWav16, namesFor, readEwsSource, readLoop } from "./sound_files.js";
import { ProgressReader, Terminal } from "./terminal.js";

const $ = (id) => document.getElementById(id);

// What the page needs of the browser, and what goes without each.
function lacking() {
  const needs = [
    ["WebAssembly", "LOOPMIX itself", typeof WebAssembly === "object"],
    ["Web Workers", "a run", typeof Worker === "function"],
    ["Web Audio", "listening and converting MP3, FLAC and the like", typeof OfflineAudioContext === "function"],
  ];
  return needs.filter(([, , here]) => !here);
}

const state = {
  ready: false, // the program is compiled
  file: null, // { name, bytes, names }
  sourceSpectrum: null,
  run: null,
  loop: null,
  downloadUrl: null,
};
const audition = new Audition();

// What the tests and a curious musician may look at: the last run as the program gave it.
const page = {
  lastRun: null,
  renderLaps: (laps) => renderLaps(state.loop, laps),
  // "running" while the speakers are being fed.
  audioState: () => audition.context?.state ?? "none",
};
globalThis.loopmixPage = page;

function setStatus(text) {
  $("status").textContent = text;
}

function loopKind() {
  return document.querySelector('input[name="kind"]:checked').value;
}

function updateChoices() {
  $("points").disabled = loopKind() !== "wav";
  $("run").disabled = !state.ready || !state.file || state.run !== null;
  if (state.file) state.file.names = namesFor(state.file.name, loopKind());
}

async function decode(bytes, rate) {
  const context = new OfflineAudioContext({ numberOfChannels: 1, length: 1, sampleRate: rate });
  return context.decodeAudioData(bytes.slice().buffer);
}

function mono(buffer) {
  const out = new Float32Array(buffer.length);
  for (let c = 0; c < buffer.numberOfChannels; c++) {
    const channel = buffer.getChannelData(c);
    for (let i = 0; i < out.length; i++) out[i] += channel[i] / buffer.numberOfChannels;
  }
  return out;
}

// The source's spectrum, for the picture, computed while the player sets the options.
async function sourceSpectrumOf(file) {
  if (file.names.kind === "ews") {
    const source = readEwsSource(file.bytes);
    return source && spectrum(source.channel, source.rate);
  }
  if (typeof OfflineAudioContext !== "function") return null;
  const rate = nativeRate(file.bytes) ?? 48000;
  try {
    const buffer = await decode(file.bytes, Math.min(768000, Math.max(LOWEST_RATE, rate)));
    return spectrum(mono(buffer), buffer.sampleRate);
  } catch {
    return null;
  }
}

async function takeFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const names = namesFor(file.name, "wav");
  state.file = { name: file.name, bytes, names };
  document.querySelector(`input[name="kind"][value="${names.kind === "ews" ? "ews" : "wav"}"]`).checked = true;
  updateChoices();
  const size = bytes.length < 1e6 ? `${Math.ceil(bytes.length / 1000)} kB` : `${(bytes.length / 1e6).toFixed(1)} MB`;
  const how =
    names.kind === "other"
      ? "the browser decodes it and hands it to LOOPMIX as a 16-bit WAV"
      : `LOOPMIX reads it as ${names.source}`;
  $("source-note").textContent = `${file.name}, ${size}: ${how}.`;
  state.sourceSpectrum = null;
  const current = state.file;
  sourceSpectrumOf(current).then((s) => {
    if (state.file === current) state.sourceSpectrum = s;
  });
}

// A sound the program does not read, decoded by the browser into the WAV that it does read.
async function convert(file) {
  const recorded = nativeRate(file.bytes);
  // Web Audio decodes at 3000 to 768000 Hz: the clock's slowest periods (above 208) fall below.
  let rate = Math.min(768000, Math.max(LOWEST_RATE, recorded ?? 48000));
  let wavRate = rate;
  const resample = $("resample").checked;
  if (resample) {
    rate = PERIOD_CLOCK_HZ / Math.min(208, clockPeriod(rate));
    wavRate = Math.round(rate);
  }
  const buffer = await decode(file.bytes, rate);
  const channels = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
  const from = recorded ? `${recorded} Hz` : "an unknown rate, taken as 48000 Hz";
  const to = resample ? `resampled to ${wavRate} Hz, the sampler's nearest rate,` : `at ${wavRate} Hz`;
  return {
    bytes: encodeWav16(channels, wavRate),
    note: `Converted by the browser: ${file.name} (${from}) ${to} as a 16-bit WAV of ${channels.length} channel${channels.length > 1 ? "s" : ""}.`,
  };
}

function commandLine() {
  const args = [];
  const times = $("times").value.trim();
  const size = $("size").value.trim();
  if (times !== "100") args.push(`/T=${times}`);
  if (size !== "10240") args.push(`/S=${size}`);
  if ($("even").checked) args.push("/R");
  if ($("all-add").checked) args.push("/Z");
  if ($("points").checked && loopKind() === "wav") args.push("/L");
  if ($("wide").checked) args.push("/W");
  return args;
}

function showProgress(percent) {
  $("progress").value = percent;
  $("percent").textContent = `${percent}%`;
}

function clearResult() {
  audition.setLoop(null);
  showPlaying(false);
  $("result").hidden = true;
  if (state.downloadUrl) URL.revokeObjectURL(state.downloadUrl);
  state.downloadUrl = null;
  $("download").removeAttribute("href");
  state.loop = null;
}

async function run() {
  const form = $("options");
  const seed = $("seed").value.trim();
  if (!form.reportValidity()) return;
  const file = state.file;
  const names = file.names;
  clearResult();
  const terminal = new Terminal();
  const progress = new ProgressReader();
  const record = { args: [names.source, names.destination, ...commandLine()], seed, progress: [], raw: "" };
  page.lastRun = record;
  $("console").textContent = "";
  $("hint").textContent = "";
  showProgress(0);
  $("cancel").disabled = false;
  // Until the worker starts, Cancel only marks the run, which stops once the decoding is done.
  const pending = { cancelled: false, cancel: () => (pending.cancelled = true) };
  state.run = pending;
  updateChoices();

  let sourceBytes = file.bytes.slice();
  if (names.kind === "other") {
    setStatus("Decoding…");
    try {
      const converted = await convert(file);
      sourceBytes = converted.bytes;
      record.converted = converted.note;
      $("source-note").textContent = converted.note;
    } catch {
      record.converted = null;
      finish(`This browser cannot decode ${file.name}: give LOOPMIX a WAV or EWS file instead.`);
      return;
    }
  }
  if (pending.cancelled) return finish("Cancelled: nothing was written.");
  setStatus("Running…");
  const env = seed ? [`SOURCE_DATE_EPOCH=${seed}`] : [];
  state.run = startRun({ args: record.args, env, source: { name: names.source, bytes: sourceBytes } }, (text) => {
    terminal.write(text);
    record.raw = terminal.raw;
    $("console").textContent = terminal.screen();
    for (const percent of progress.take(terminal.raw)) {
      record.progress.push(percent);
      showProgress(percent);
    }
  });
  const outcome = await state.run.done;
  record.outcome = outcome;
  if (outcome.cancelled) return finish("Cancelled: nothing was written.");
  if (outcome.failed) return finish(`The program stopped: ${outcome.failed}`);
  const loopFile = outcome.files.find((f) => f.name === names.destination);
  if (outcome.code !== 0 || !loopFile) {
    finish(`LOOPMIX ended with exit code ${outcome.code}.`);
    if (names.kind === "wav" && !$("wide").checked && record.raw.includes("No sound data in ")) {
      $("hint").textContent = "A 24- or 32-bit, floating-point or multichannel WAV is read with /W.";
    }
    return;
  }
  showLoop(loopFile, names.destination);
  finish(`Done: ${names.destination}.`);
  // Heard at once, going round, as a sampler would play it.
  if (!$("play").disabled) {
    audition.play(false);
    showPlaying(true);
  }
}

function finish(message) {
  setStatus(message);
  page.lastRun.finished = message;
  state.run = null;
  $("cancel").disabled = true;
  updateChoices();
}

function showLoop(loopFile, name) {
  const loop = readLoop(loopFile.bytes);
  state.loop = loop;
  state.downloadUrl = URL.createObjectURL(new Blob([loopFile.bytes], { type: "application/octet-stream" }));
  const link = $("download");
  link.href = state.downloadUrl;
  link.download = name;
  link.textContent = `Download ${name}`;
  const seconds = loop.loopLength / loop.rate;
  $("loop-facts").textContent =
    `${loop.loopLength} samples at ${Math.round(loop.rate)} Hz, ${seconds.toFixed(3)} s a lap`;
  $("result").hidden = false;
  audition.setLoop(loop);
  const playable = typeof AudioContext === "function" && audition.playable();
  $("play").disabled = !playable;
  $("play-seam").disabled = !playable;
  if (!playable) $("loop-facts").textContent += " (this browser cannot play it)";
  drawWaveform($("waveform"), loop);
  drawSeam($("seam"), loop);
  const loopSpectrum = spectrum(loop.samples.subarray(0, loop.loopLength), loop.rate, 1 / 32768);
  drawSpectra($("spectrum"), state.sourceSpectrum, loopSpectrum);
}

function showPlaying(playing) {
  $("play").textContent = playing ? "Stop" : "Play";
  $("play").setAttribute("aria-pressed", String(playing));
}

function wire() {
  const drop = $("drop");
  const input = $("file");
  // The button is the keyboard's way in; a click anywhere on the zone does the same.
  drop.addEventListener("click", () => input.click());
  input.addEventListener("change", () => input.files[0] && takeFile(input.files[0]));
  drop.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    const file = event.dataTransfer.files[0];
    if (file) takeFile(file);
  });
  for (const radio of document.querySelectorAll('input[name="kind"]')) radio.addEventListener("change", updateChoices);
  $("seed").addEventListener("input", () => {
    const seed = $("seed");
    seed.setCustomValidity(/^[0-9]*$/.test(seed.value.trim()) ? "" : "Digits only, or empty for the clock.");
  });
  $("options").addEventListener("submit", (event) => {
    event.preventDefault();
    if (state.file && !state.run) {
      audition.wake();
      run();
    }
  });
  $("cancel").addEventListener("click", () => state.run?.cancel());
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && state.run) state.run.cancel();
  });
  $("play").addEventListener("click", () => {
    if (audition.playing()) audition.stop();
    else audition.play(false);
    showPlaying(audition.playing());
  });
  $("play-seam").addEventListener("click", () => {
    audition.play(true);
    showPlaying(true);
  });
}

function start() {
  const missing = lacking();
  if (missing.length) {
    $("lacks").hidden = false;
    $("lacks").textContent =
      "This browser lacks " + missing.map(([what, forWhat]) => `${what} (for ${forWhat})`).join(", ") + ".";
  }
  wire();
  if (missing.some(([what]) => what !== "Web Audio")) return;
  loadProgram().then(
    () => {
      state.ready = true;
      updateChoices();
    },
    (error) => {
      $("lacks").hidden = false;
      $("lacks").textContent = `LOOPMIX could not be loaded: ${error.message}.`;
    },
  );
}

start();
