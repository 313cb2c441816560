#include "formats/ews_file.h"

#include "formats/block_writer.h"
#include "formats/little_endian.h"
#include "formats/sample_chunk.h"

namespace {

constexpr FrameFormat EWS_SAMPLES{SampleEncoding::SIGNED_16, 1};

static_assert(EWS_PARM_SIZE == 278 && EWS_BODY_OFFSET == 294 && EWS_SAMPLES_OFFSET == 302);

// Replaces as many parameter words as the file holds whole, up to all 139.
void readParameters(ParameterBlock& parameters, platform::Stream& stream) {
  uint8_t bytes[EWS_PARM_SIZE];
  // A file cut short (an interrupted copy, a full disk) changes only the words that are there.
  const uint32_t words = stream.read(bytes, EWS_PARM_SIZE) / 2;
  for (uint32_t i = 0; i < words; ++i) parameters.words[i] = decodeLE16(bytes + 2 * i);
}

}  // namespace

int readEws(WaveSample& sample, platform::Stream& stream) {
  return readEws(sample, stream, platform::Machine{});
}

int readEws(WaveSample& sample, platform::Stream& stream, const platform::Machine& machine,
            uint32_t foldSize) {
  uint8_t header[EWS_HEADER_SIZE];
  if (stream.read(header, EWS_HEADER_SIZE) < EWS_HEADER_SIZE || !matchesId(header, EWS_MAGIC) ||
      !matchesId(header + ID_SIZE, EWS_FORM)) {
    return 0;
  }
  int result = 0;
  for (;;) {
    uint8_t chunk[EWS_CHUNK_HEADER_SIZE];
    // Up to 7 bytes after the last chunk end the walk.
    if (stream.read(chunk, EWS_CHUNK_HEADER_SIZE) < EWS_CHUNK_HEADER_SIZE) return result;
    const uint32_t length = decodeLE32(chunk + ID_SIZE);
    if (matchesId(chunk, EWS_PARM_ID)) {
      readParameters(sample.parameters, stream);
    } else if (matchesId(chunk, EWS_BODY_ID)) {
      // A length past the end of the file (a file cut short) brings the whole samples there.
      if (readSampleChunk(sample, stream, length, EWS_SAMPLES, 0, machine, foldSize).frames > 0)
        result = 1;
    } else {
      // Forward by the unsigned length; a huge one ends the walk at the end of the file.
      stream.skip(length);
    }
  }
}

int writeEws(const WaveSample& sample, platform::Stream& stream) {
  BlockWriter out(stream);
  out.putId(EWS_MAGIC);
  out.putId(EWS_FORM);
  out.putId(EWS_PARM_ID);
  out.put32(EWS_PARM_SIZE);
  for (uint16_t word : sample.parameters.words) out.put16(word);
  out.putId(EWS_BODY_ID);
  out.put32(2u * sample.sampleCount);
  out.putSamples(sample.samples, sample.sampleCount);
  return out.finish() ? 1 : 0;
}
