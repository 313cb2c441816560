import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { clockPeriod, encodeWav16, namesFor, programCase, readLoop } from "./sound_files.js";

describe("names as the program forms them", () => {
  // file name, loop kind -> the source's kind, its name in the folder, the loop's name
  const rows = [
    ["pad.wav", "wav", "wav", "PAD.WAV", "PADLOOP.WAV"],
    ["Pad.Ews", "ews", "ews", "PAD.EWS", "PADLOOP.EWS"],
    ["pad.ews", "wav", "ews", "PAD.EWS", "PADLOOP.WAV"],
    // Only a to z are uppercased, as the program does.
    ["çello ä.flac", "wav", "other", "çELLO ä.WAV", "çELLO äLOOP.WAV"],
    // The last dot starts the extension; the others stay in the name.
    ["take.2.mp3", "ews", "other", "TAKE.2.WAV", "TAKE.2LOOP.EWS"],
    // Separators and a drive would send the program to another folder.
    ["a:b\\c.wav", "wav", "wav", "A_B_C.WAV", "A_B_CLOOP.WAV"],
    // Nothing before the dot, or no extension at all.
    [".wav", "wav", "wav", "SOUND.WAV", "SOUNDLOOP.WAV"],
    ["noise", "wav", "other", "NOISE.WAV", "NOISELOOP.WAV"],
  ];
  for (const [file, loopKind, kind, source, destination] of rows) {
    it(`${file} for a ${loopKind} loop`, () => {
      assert.deepEqual(namesFor(file, loopKind), { kind, source, destination });
    });
  }
  it("uppercases nothing but a to z", () => assert.equal(programCase("aZ_ßé1z"), "AZ_ßé1Z"));
});

describe("the sampler's clock", () => {
  it("takes the nearest period, within 1..255", () => {
    assert.deepEqual([44100, 48000, 22050, 96000, 2000, 2e6].map(clockPeriod), [14, 13, 28, 7, 255, 1]);
  });
  it("gives back the same period from the rounded rate written in a WAV", () => {
    for (let p = 1; p <= 255; p++) assert.equal(clockPeriod(Math.round(625000 / p)), p);
  });
});

describe("the WAV handed to the program", () => {
  const wav = encodeWav16([Float32Array.of(0, 0.5, -1, 1.5), Float32Array.of(-0.5, 1 / 32768, 0.99999, -2)], 44100);
  const view = new DataView(wav.buffer);
  it("has the plain 44-byte header, field by field", () => {
    const text = (at) => String.fromCharCode(...wav.subarray(at, at + 4));
    assert.equal(wav.length, 44 + 16);
    assert.deepEqual([text(0), view.getUint32(4, true), text(8), text(12)], ["RIFF", 52, "WAVE", "fmt "]);
    // fmt length, PCM, channels, rate, bytes a second, bytes a frame, bits
    assert.deepEqual(
      [16, 20, 22, 24, 28, 32, 34].map((at, i) => (i === 0 || i === 3 || i === 4 ? view.getUint32(at, true) : view.getUint16(at, true))),
      [16, 1, 2, 44100, 176400, 4, 16],
    );
    assert.deepEqual([text(36), view.getUint32(40, true)], ["data", 16]);
  });
  it("interleaves the channels, rounds to nearest and clamps", () => {
    const frames = Array.from({ length: 8 }, (_, i) => view.getInt16(44 + 2 * i, true));
    assert.deepEqual(frames, [0, -16384, 16384, 1, -32768, 32767, 32767, -32768]);
  });
  it("brings 16-bit samples back bit for bit, whichever way the browser scaled the positive ones", () => {
    const samples = Int16Array.of(-32768, -1, 0, 1, 12345, 20000, 32767);
    for (const positive of [32768, 32767]) {
      const decoded = Float32Array.from(samples, (s) => s / (s > 0 ? positive : 32768));
      assert.deepEqual(readLoop(encodeWav16([decoded], 8000)).samples, samples, `positive / ${positive}`);
    }
  });
});

describe("the loop read back", () => {
  it("from a WAV: its data after other chunks, an odd one padded, the closing sample left out", () => {
    const bytes = new Uint8Array([
      ...Buffer.from("RIFF\0\0\0\0WAVE"),
      ...Buffer.from("fmt \x10\0\0\0\x01\0\x01\0\x43\xae\0\0\0\0\0\0\x02\0\x10\0", "latin1"),
      ...Buffer.from("LIST\x03\0\0\0abc\0"),
      ...Buffer.from("data\x06\0\0\0\x01\0\xff\xff\x01\0", "latin1"),
    ]);
    const loop = readLoop(bytes);
    assert.deepEqual([...loop.samples], [1, -1, 1]);
    assert.equal(loop.rate, 44611);
    assert.equal(loop.loopLength, 2);
  });
  it("from an EWS file: the rate from the period's high byte", () => {
    const bytes = new Uint8Array(302 + 6);
    bytes.set(Buffer.from("EPS WAVEPARM\x16\x01\0\0"), 0);
    bytes[16 + 2 * 131 + 1] = 21;
    bytes.set(Buffer.from("BODY\x06\0\0\0\x05\0\x06\0\x05\0"), 294);
    const loop = readLoop(bytes);
    assert.deepEqual([...loop.samples], [5, 6, 5]);
    assert.equal(loop.rate, 625000 / 21);
  });
  it("from anything else: nothing", () => assert.equal(readLoop(new Uint8Array(64)), null));
});
