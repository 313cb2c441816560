// libFuzzer targets for the file readers: any bytes at all must be read to an end without a crash,
// a hang, a sanitizer report or an allocation out of proportion to the input. One source file,
// one target a reader, chosen at compile time by FUZZ_READER.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/ews_file.h"
#include "formats/tape_file.h"
#include "formats/wav_file.h"
#include "platform/memory_stream.h"
#include "sample/wave_sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::MemoryStream stream(std::vector<uint8_t>(data, data + size));
  WaveSample sample;
  int result = FUZZ_READER(sample, stream);
  // Whatever the reader kept must be whole and readable: touching every sample lets the address
  // sanitizer check the array against the count.
  uint32_t sum = static_cast<uint32_t>(result);
  for (uint32_t i = 0; i < sample.sampleCount; ++i) sum += static_cast<uint16_t>(sample.samples[i]);
  static volatile uint32_t sink;
  sink = sum;
  return 0;
}
