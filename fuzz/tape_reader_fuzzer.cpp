// libFuzzer target: readTape on any bytes. Beside what every reader must do: a whole file leaves
// as many samples as its length field promises records, and one more, the closing sample, which
// repeats the first; a loop written from those samples by writeTape is read back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/little_endian.h"
#include "formats/tape_file.h"
#include "mix/mix_buffer.h"
#include "reader_oracle.h"

using fuzzing::require;

namespace {

// The records of a TAPE file whose every cell has sample k in its upper half.
std::vector<uint8_t> tapeOf(const WaveSample& sample) {
  MixBuffer buffer(sample.sampleCount - 1);
  for (uint32_t k = 0; k < buffer.size; ++k) {
    buffer.cells[k] =
        static_cast<int32_t>(static_cast<uint32_t>(uint16_t(sample.samples[k])) << 16);
  }
  return fuzzing::written(writeTape, buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Outcome read = fuzzing::checkReader(readTape, data, size);
  if (read.result != TAPE_WHOLE) return 0;
  const WaveSample& sample = *read.sample;
  require(sample.sampleCount == decodeLE32(data + ID_SIZE) / TAPE_RECORD_SIZE + 1,
          "a whole TAPE file has its records and the closing sample");
  require(sample.samples[sample.sampleCount - 1] == sample.samples[0],
          "the closing sample repeats the first");
  if (sample.sampleCount < 2) return 0;  // no records: nothing to write
  fuzzing::Outcome again = fuzzing::readFile(readTape, tapeOf(sample));
  require(again.result == TAPE_WHOLE, "a written TAPE file is whole");
  require(fuzzing::sameSample(sample, *again.sample), "a written TAPE file keeps its loop");
  return 0;
}
