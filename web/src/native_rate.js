// The rate a compressed sound was recorded at, read from its header. The browser decodes to any
// rate it is asked for, so the page asks for the file's own unless the player chooses the
// sampler's clock; null where the format is not one of these.

function ascii(bytes, offset, length) {
  return String.fromCharCode(...bytes.subarray(offset, offset + length));
}

function mp3Rate(bytes) {
  let at = 0;
  if (ascii(bytes, 0, 3) === "ID3") {
    // A tag of "syncsafe" size: seven bits a byte, then a footer if its flag says so.
    const size = ((bytes[6] & 127) << 21) | ((bytes[7] & 127) << 14) | ((bytes[8] & 127) << 7) | (bytes[9] & 127);
    at = 10 + size + (bytes[5] & 0x10 ? 10 : 0);
  }
  const rates = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };
  for (const end = Math.min(bytes.length - 3, at + 65536); at < end; at++) {
    if (bytes[at] !== 0xff || (bytes[at + 1] & 0xe0) !== 0xe0) continue;
    const version = (bytes[at + 1] >> 3) & 3;
    const layer = (bytes[at + 1] >> 1) & 3;
    const index = (bytes[at + 2] >> 2) & 3;
    if (version !== 1 && layer !== 0 && index !== 3) return rates[version][index];
  }
  return null;
}

function flacRate(bytes) {
  // STREAMINFO comes first: 2 + 2 bytes of block sizes, 3 + 3 of frame sizes, then 20 bits of rate.
  return (bytes[18] << 12) | (bytes[19] << 4) | (bytes[20] >> 4) || null;
}

function oggRate(bytes) {
  const payload = 27 + bytes[26];
  if (ascii(bytes, payload, 7) === "\u0001vorbis") {
    return new DataView(bytes.buffer, bytes.byteOffset).getUint32(payload + 12, true) || null;
  }
  // Opus is always decoded at 48 kHz, whatever rate its header remembers.
  if (ascii(bytes, payload, 8) === "OpusHead") return 48000;
  if (ascii(bytes, payload + 1, 4) === "FLAC") return flacRate(bytes.subarray(payload + 13 - 4));
  return null;
}

function mp4Rate(bytes) {
  // The first "mp4a" sample entry: its 16.16 rate sits 28 bytes after the box's type.
  for (let at = 4; at + 32 < bytes.length; at++) {
    if (bytes[at] === 0x6d && ascii(bytes, at, 4) === "mp4a") {
      return ((bytes[at + 28] << 8) | bytes[at + 29]) || null;
    }
  }
  return null;
}

function aiffRate(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = 12; at + 26 <= bytes.length; ) {
    const length = view.getUint32(at + 4);
    if (ascii(bytes, at, 4) === "COMM") {
      // An 80-bit extended number: 15 bits of exponent, then a 64-bit mantissa.
      const exponent = (view.getUint16(at + 16) & 0x7fff) - 16383 - 63;
      const mantissa = view.getUint32(at + 18) * 2 ** 32 + view.getUint32(at + 22);
      return Math.round(mantissa * 2 ** exponent) || null;
    }
    at += 8 + length + (length & 1);
  }
  return null;
}

export function nativeRate(bytes) {
  const magic = ascii(bytes, 0, 4);
  if (magic === "fLaC") return flacRate(bytes);
  if (magic === "OggS") return oggRate(bytes);
  if (magic === "FORM") return aiffRate(bytes);
  if (ascii(bytes, 4, 4) === "ftyp") return mp4Rate(bytes);
  return mp3Rate(bytes);
}
