#include "formats/tape_file.h"

#include "formats/block_writer.h"
#include "formats/little_endian.h"
#include "formats/sample_chunk.h"

namespace {

constexpr FrameFormat TAPE_RECORDS{SampleEncoding::ACCUMULATOR_32, 1};

void putCells(BlockWriter& out, const int32_t* cells, uint32_t from, uint32_t to) {
  out.putWords(cells + from, to - from);
}

}  // namespace

int writeTapeCells(const int32_t* cells, uint32_t size, uint32_t loopStart,
                   platform::Stream& stream) {
  BlockWriter out(stream);
  out.putId(TAPE_MAGIC);
  out.put32(TAPE_RECORD_SIZE * size);
  putCells(out, cells, loopStart, size);
  putCells(out, cells, 0, loopStart);
  return out.finish() ? 1 : 0;
}

int readTape(WaveSample& sample, platform::Stream& stream) {
  return readTape(sample, stream, platform::Machine{});
}

int readTape(WaveSample& sample, platform::Stream& stream, const platform::Machine& machine) {
  uint8_t header[TAPE_HEADER_SIZE];
  const uint32_t got = stream.read(header, TAPE_HEADER_SIZE);
  if (got < ID_SIZE || !matchesId(header, TAPE_MAGIC)) return TAPE_NOT_TAPE;
  if (got < TAPE_HEADER_SIZE) return TAPE_SHORT;
  const uint32_t length = decodeLE32(header + ID_SIZE);
  const uint32_t records = length / TAPE_RECORD_SIZE;
  // One more sample than records: the closing sample.
  const ChunkRead read = readSampleChunk(sample, stream, length, TAPE_RECORDS, 1, machine);
  if (read.frames == 0) {
    if (records > 0) return TAPE_SHORT;
    sample.allocate(1);  // no records: sample 0 is 0, its own closing sample
  }
  const uint32_t closing = read.frames;
  sample.samples[closing] = sample.samples[0];
  sample.parameters.words[PARAM_LOOP_MODE] = LOOP_MODE_FORWARD;
  sample.parameters.setAddress(PARAM_LOOP_START, 0);
  sample.parameters.setAddress(PARAM_LOOP_END, closing);
  return read.frames == records ? TAPE_WHOLE : TAPE_SHORT;
}
