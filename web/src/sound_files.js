// The sound files the page hands to the program and takes back from it: names as the program
// forms them, a 16-bit WAV made of what the browser decoded, and the loop read back for the
// audition and the pictures.

export const PERIOD_CLOCK_HZ = 625000;

// The program uppercases only a to z; a name shown or downloaded must be the one it writes.
export function programCase(text) {
  return text.replace(/[a-z]/g, (c) => c.toUpperCase());
}

// What the page calls the source in the program's folder, what kind it is and what the loop is
// called. Separators and a drive's colon would make the program look in another folder, so they
// become "_"; every other character is kept.
export function namesFor(fileName, loopKind) {
  const dot = fileName.lastIndexOf(".");
  const rawBase = dot >= 0 ? fileName.slice(0, dot) : fileName;
  const ext = dot >= 0 ? programCase(fileName.slice(dot)) : "";
  const base = programCase(rawBase.replace(/[\\/:\u0000-\u001f]/g, "_")) || "SOUND";
  const kind = ext === ".EWS" ? "ews" : ext === ".WAV" ? "wav" : "other";
  const source = base + (kind === "ews" ? ".EWS" : ".WAV");
  const destination = base + "LOOP" + (loopKind === "ews" ? ".EWS" : ".WAV");
  return { kind, source, destination };
}

// The nearest rate that the sampler's 1.6 us clock can play, as the period byte the program
// keeps: a rate in between plays a little sharp or flat.
export function clockPeriod(rate) {
  return Math.min(255, Math.max(1, Math.round(PERIOD_CLOCK_HZ / rate)));
}

function ascii(bytes, offset, length) {
  return String.fromCharCode(...bytes.subarray(offset, offset + length));
}

// Browsers turn 16-bit samples into floats in two ways: all divided by 32768, or (Chromium) the
// positive ones by 32767. The scale under which the first positive samples are whole numbers is
// the one a lossless 16-bit file was decoded with; any other sound takes 32768 for both sides.
function positiveScale(channels) {
  let seen = 0;
  for (const channel of channels) {
    for (let i = 0; i < channel.length && seen < 1000; i++) {
      const v = channel[i] * 32767;
      if (channel[i] <= 0 || v > 32767) continue;
      if (Math.abs(v - Math.round(v)) > 1e-3) return 32768;
      seen++;
    }
  }
  return seen ? 32767 : 32768;
}

// A plain 44-byte header and interleaved 16-bit frames: the form every WAV reader takes.
// Samples are rounded to nearest and clamped, so a decoded 16-bit file comes back bit for bit.
export function encodeWav16(channels, rate) {
  const positive = positiveScale(channels);
  const count = channels.length;
  const frames = channels[0].length;
  const dataBytes = frames * count * 2;
  const bytes = new Uint8Array(44 + dataBytes);
  const view = new DataView(bytes.buffer);
  const text = (offset, s) => [...s].forEach((c, i) => (bytes[offset + i] = c.charCodeAt(0)));
  text(0, "RIFF");
  view.setUint32(4, 36 + dataBytes, true);
  text(8, "WAVE");
  text(12, "fmt ");
  view.setUint32(16, 16, true); // the fmt chunk's length
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, count, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * count * 2, true); // bytes a second
  view.setUint16(32, count * 2, true); // bytes a frame
  view.setUint16(34, 16, true); // bits a sample
  text(36, "data");
  view.setUint32(40, dataBytes, true);
  let at = 44;
  for (let frame = 0; frame < frames; frame++) {
    for (let c = 0; c < count; c++) {
      const x = channels[c][frame];
      const v = Math.round(x * (x > 0 ? positive : 32768));
      view.setInt16(at, Math.min(32767, Math.max(-32768, v)), true);
      at += 2;
    }
  }
  return bytes;
}

// The loop as the program wrote it: mono 16-bit samples and the rate it plays at. Its last
// sample repeats the first, closing the loop for players that do not wrap; `loopLength` leaves it
// out.
export function readLoop(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const samplesAt = (offset, length) => {
    const count = Math.floor(Math.min(length, bytes.length - offset) / 2);
    const samples = new Int16Array(count);
    for (let i = 0; i < count; i++) samples[i] = view.getInt16(offset + 2 * i, true);
    return samples;
  };
  if (ascii(bytes, 0, 4) === "RIFF" && ascii(bytes, 8, 4) === "WAVE") {
    let rate = 0;
    for (let at = 12; at + 8 <= bytes.length; ) {
      const id = ascii(bytes, at, 4);
      const length = view.getUint32(at + 4, true);
      if (id === "fmt ") rate = view.getUint32(at + 12, true);
      if (id === "data") return loopOf(samplesAt(at + 8, length), rate);
      at += 8 + length + (length & 1);
    }
  } else if (ascii(bytes, 0, 8) === "EPS WAVE") {
    let period = 0;
    for (let at = 8; at + 8 <= bytes.length; ) {
      const id = ascii(bytes, at, 4);
      const length = view.getUint32(at + 4, true);
      if (id === "PARM") period = bytes[at + 8 + 2 * 131 + 1];
      if (id === "BODY") return loopOf(samplesAt(at + 8, length), PERIOD_CLOCK_HZ / period);
      at += 8 + length;
    }
  }
  return null;
}

function loopOf(samples, rate) {
  return { samples, rate, loopLength: Math.max(1, samples.length - 1) };
}

// An EWS source's samples, for the spectrum (the browser cannot decode the sampler's format).
export function readEwsSource(bytes) {
  const loop = readLoop(bytes);
  if (!loop) return null;
  return { channel: Float32Array.from(loop.samples, (s) => s / 32768), rate: loop.rate };
}
