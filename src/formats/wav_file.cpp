#include "formats/wav_file.h"

#include <cstring>
#include <optional>

#include "formats/block_writer.h"
#include "formats/little_endian.h"
#include "formats/sample_chunk.h"
#include "formats/sample_period.h"

namespace {

// What the last "fmt " chunk said about the "data" chunks after it. Before any "fmt " chunk it
// holds 0 channels, so that a "data" chunk there is skipped like one of 0 channels.
struct DataLayout {
  uint16_t channels = 0;
  std::optional<SampleEncoding> encoding;  // none: data of a size that is not read

  bool decodable() const { return channels != 0 && encoding.has_value(); }
  FrameFormat frames() const { return {*encoding, channels}; }
};

// The 14 bytes that follow the format tag in the sub-format GUID of WAVE_FORMAT_EXTENSIBLE.
constexpr uint8_t SUB_FORMAT_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The format tag of an EXTENSIBLE "fmt " from its fields and extension: the sub-format's, or 0 when
// the extension is too short to hold one or the GUID is not of that family.
uint16_t extensibleTag(const uint8_t* fields) {
  if (decodeLE16(fields + 16) < WAV_EXTENSION_SIZE) return 0;
  if (std::memcmp(fields + 26, SUB_FORMAT_TAIL, sizeof(SUB_FORMAT_TAIL)) != 0) return 0;
  return decodeLE16(fields + 24);
}

// How the values of a format tag and a size are decoded; none when they are not read.
std::optional<SampleEncoding> encodingOf(uint16_t tag, uint16_t bits, WavFormats formats) {
  const bool wide = formats == WavFormats::WIDE;
  if (tag == WAV_FORMAT_PCM) {
    if (bits == 8) return SampleEncoding::UNSIGNED_8;
    if (bits == 16) return SampleEncoding::SIGNED_16;
    if (wide && bits == 24) return SampleEncoding::SIGNED_24;
    if (wide && bits == 32) return SampleEncoding::SIGNED_32;
  } else if (tag == WAV_FORMAT_FLOAT) {
    if (bits == 32) return SampleEncoding::FLOAT_32;
    if (bits == 64) return SampleEncoding::FLOAT_64;
  }
  return std::nullopt;
}

// Reads a "fmt " chunk of length bytes: the layout and the sample's period. False when the file
// cannot be read on: a format that is not taken, or fields that are not all there.
bool readFormat(WaveSample& sample, platform::Stream& stream, uint32_t length, WavFormats formats,
                DataLayout& layout) {
  if (length < WAV_FMT_SIZE) return false;
  uint8_t fields[WAV_EXTENSIBLE_FMT_SIZE];
  if (stream.read(fields, WAV_FMT_SIZE) < WAV_FMT_SIZE) return false;
  uint16_t tag = decodeLE16(fields);
  uint32_t used = WAV_FMT_SIZE;
  if (formats == WavFormats::WIDE && tag == WAV_FORMAT_EXTENSIBLE) {
    // sox writes every file of more than 16 bits or 2 channels so, and many recorders all files.
    constexpr uint32_t EXTENSION = WAV_EXTENSIBLE_FMT_SIZE - WAV_FMT_SIZE;
    if (length < WAV_EXTENSIBLE_FMT_SIZE) return false;
    if (stream.read(fields + WAV_FMT_SIZE, EXTENSION) < EXTENSION) return false;
    used = WAV_EXTENSIBLE_FMT_SIZE;
    tag = extensibleTag(fields);
  }
  if (tag != WAV_FORMAT_PCM && (formats != WavFormats::WIDE || tag != WAV_FORMAT_FLOAT)) {
    return false;
  }
  layout.channels = decodeLE16(fields + 2);
  layout.encoding = encodingOf(tag, decodeLE16(fields + 14), formats);
  sample.parameters.words[PARAM_SAMPLE_PERIOD] =
      wordOfPeriod(periodFromRate(decodeLE32(fields + 4)));
  // Windows programs often write 18 bytes or more (a cbSize field and an extension).
  stream.skip(length - used);
  return true;
}

// Reads the pitch from a "smpl" chunk of length bytes, when its first fields are all there, and
// passes the rest of the chunk.
void readSamplerPitch(WaveSample& sample, platform::Stream& stream, uint32_t length) {
  uint32_t got = 0;
  if (length >= WAV_SAMPLER_PITCH_END) {
    uint8_t fields[WAV_SAMPLER_PITCH_END];
    got = stream.read(fields, WAV_SAMPLER_PITCH_END);
    if (got == WAV_SAMPLER_PITCH_END) {
      sample.pitch = UnityPitch{decodeLE32(fields + 12), decodeLE32(fields + 16)};
    }
  }
  stream.skip(length - got);
}

// The loop of a finished sample: from sample 0 to lastSample, played forward without end.
void putSamplerChunk(BlockWriter& out, uint32_t rate, const UnityPitch& pitch,
                     uint32_t lastSample) {
  out.putId(WAV_SAMPLER_ID);
  out.put32(WAV_SAMPLER_SIZE);
  out.put32(0);  // manufacturer: none
  out.put32(0);  // product
  // 10^9 / rate nanoseconds, rounded to the nearest, halves upward.
  out.put32(static_cast<uint32_t>((2000000000ull + rate) / (2ull * rate)));
  out.put32(pitch.midiNote);
  out.put32(pitch.fraction);
  out.put32(0);  // SMPTE format: none
  out.put32(0);  // SMPTE offset
  out.put32(1);  // loops
  out.put32(0);  // bytes of sampler data
  out.put32(0);  // the loop's identifier
  out.put32(0);  // type: forward
  out.put32(0);  // first sample
  out.put32(lastSample);
  out.put32(0);  // fraction
  out.put32(0);  // play count: endless
}

// Reads the byte after a chunk of odd length into next. False when it is the pad byte 0 (or the
// file ends); true when it is not, and so the first byte of the next chunk header.
// RIFF pads odd chunks (sox, libsndfile, recorders with odd LIST or bext chunks); some don't.
bool readPad(platform::Stream& stream, uint8_t& next) {
  return stream.read(&next, 1) == 1 && next != 0;
}

}  // namespace

int readWav(WaveSample& sample, platform::Stream& stream) {
  return readWav(sample, stream, platform::Machine{});
}

int readWav(WaveSample& sample, platform::Stream& stream, const platform::Machine& machine) {
  return readWav(sample, stream, machine, WavFormats::PCM_8_16);
}

int readWav(WaveSample& sample, platform::Stream& stream, const platform::Machine& machine,
            WavFormats formats, uint32_t foldSize) {
  uint8_t header[WAV_HEADER_SIZE];
  if (stream.read(header, WAV_HEADER_SIZE) < WAV_HEADER_SIZE || !matchesId(header, WAV_RIFF_ID) ||
      !matchesId(header + 2 * ID_SIZE, WAV_FORM)) {
    return 0;
  }
  DataLayout layout;
  int result = 0;
  uint8_t chunk[WAV_CHUNK_HEADER_SIZE];
  uint32_t have = 0;  // bytes of the next chunk header already read
  for (;;) {
    have += stream.read(chunk + have, WAV_CHUNK_HEADER_SIZE - have);
    if (have < WAV_CHUNK_HEADER_SIZE) return result;
    have = 0;
    const uint32_t length = decodeLE32(chunk + ID_SIZE);
    if (matchesId(chunk, WAV_FMT_ID)) {
      if (!readFormat(sample, stream, length, formats, layout)) return 0;
    } else if (matchesId(chunk, WAV_DATA_ID) && layout.decodable()) {
      // A length past the end brings the whole frames there: sox writing to a pipe leaves
      // 0x7FFFF000, ffmpeg 0xFFFFFFFF, a recording cut off by a crash the length it planned.
      ChunkRead read =
          readSampleChunk(sample, stream, length, layout.frames(), 0, machine, foldSize);
      if (read.frames > 0) result = 1;
      // A partial last frame (a file cut off inside a frame) is passed over with the rest.
      stream.skip(length - read.bytesRead);
    } else if (matchesId(chunk, WAV_SAMPLER_ID)) {
      readSamplerPitch(sample, stream, length);
    } else {
      // Forward by the unsigned length; a huge one ends the walk at the end of the file.
      stream.skip(length);
    }
    // The length field decides, whatever became of the chunk.
    if (length % 2 == 1 && readPad(stream, chunk[0])) have = 1;
  }
}

int writeWav(const WaveSample& sample, platform::Stream& stream) {
  return writeWav(sample, stream, WavLoopPoints::NONE);
}

int writeWav(const WaveSample& sample, platform::Stream& stream, WavLoopPoints loopPoints) {
  const uint32_t count = sample.sampleCount;
  const uint32_t rate = rateFromPeriod(periodOfWord(sample.parameters.words[PARAM_SAMPLE_PERIOD]));
  const bool looped = loopPoints == WavLoopPoints::SAMPLER_CHUNK && count >= 2;
  const uint32_t samplerBytes = looped ? WAV_CHUNK_HEADER_SIZE + WAV_SAMPLER_SIZE : 0;
  BlockWriter out(stream);
  out.putId(WAV_RIFF_ID);
  out.put32(2u * count + (WAV_SAMPLES_OFFSET - 8) + samplerBytes);  // the file's size less 8
  out.putId(WAV_FORM);
  out.putId(WAV_FMT_ID);
  out.put32(WAV_FMT_SIZE);
  out.put16(WAV_FORMAT_PCM);
  out.put16(1);         // channels
  out.put32(rate);      // sample rate
  out.put32(2 * rate);  // byte rate
  out.put16(2);         // block align
  out.put16(16);        // bits per sample
  out.putId(WAV_DATA_ID);
  out.put32(2u * count);
  out.putSamples(sample.samples, count);
  // 16-bit samples make a "data" chunk of even length: no pad byte comes before the next chunk.
  if (looped) putSamplerChunk(out, rate, sample.pitch, count - 2);
  return out.finish() ? 1 : 0;
}
