import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { nativeRate } from "./native_rate.js";

const bytes = (...parts) => new Uint8Array(parts.flatMap((p) => (typeof p === "string" ? [...Buffer.from(p, "latin1")] : p)));
const zeros = (n) => new Array(n).fill(0);

describe("the rate a compressed sound was recorded at", () => {
  // Each row: a header as the format writes it, and the rate it holds.
  const rows = [
    // FLAC: STREAMINFO's 20 bits of rate after 10 bytes of block and frame sizes (0x0AC44 = 44100).
    ["FLAC", bytes("fLaC", [0, 0, 0, 34], zeros(10), [0x0a, 0xc4, 0x42], zeros(20)), 44100],
    // MP3 behind an ID3 tag of 4 bytes: MPEG-1 layer III, rate index 1.
    ["MP3 after a tag", bytes("ID3", [4, 0, 0, 0, 0, 0, 4], zeros(4), [0xff, 0xfb, 0x94, 0x00], zeros(8)), 48000],
    // MPEG-2 layer III, rate index 0.
    ["MPEG-2 audio", bytes([0xff, 0xf3, 0x80, 0x00], zeros(8)), 22050],
    // Ogg Vorbis: the identification header's rate after version and channels.
    ["Ogg Vorbis", bytes("OggS", zeros(22), [1, 30], "\x01vorbis", zeros(4), [2], [0x22, 0x56, 0, 0], zeros(16)), 22050],
    // Opus is decoded at 48 kHz whatever it was made from.
    ["Ogg Opus", bytes("OggS", zeros(22), [1, 19], "OpusHead", [1, 2, 0, 0], [0x44, 0xac, 0, 0], zeros(8)), 48000],
    // MP4 audio: the "mp4a" sample entry's 16.16 rate.
    ["M4A", bytes([0, 0, 0, 24], "ftypM4A ", zeros(40), "mp4a", zeros(24), [0xbb, 0x80, 0, 0], zeros(8)), 48000],
    // AIFF: COMM's 80-bit rate, 44100 = 0x400E AC44 0000 0000 0000.
    ["AIFF", bytes("FORM", zeros(4), "AIFF", "COMM", [0, 0, 0, 18], zeros(8), [0x40, 0x0e, 0xac, 0x44], zeros(6)), 44100],
    ["nothing known", bytes(zeros(64)), null],
  ];
  for (const [name, header, rate] of rows) it(name, () => assert.equal(nativeRate(header), rate));
});
