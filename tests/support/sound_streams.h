// The readers and writers run in the test process on bytes: streams over bytes that act as a file
// or as a pipe, what a reader made of a file, and writers whose writes fail part way.
//
//   ReadResult read = readWith(readWav, wavFile({...}), Source::PIPE);
//   EXPECT_EQ(read.result, 1);
//   EXPECT_EQ(samplesOf(*read.sample), expected);
#ifndef LOOPMIX_TESTS_SUPPORT_SOUND_STREAMS_H_
#define LOOPMIX_TESTS_SUPPORT_SOUND_STREAMS_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "sample/wave_sample.h"
#include "support/sound_bytes.h"

namespace test_support {

// A stream over bytes that knows its size, like a file, or that does not, like a pipe.
enum class Source { SIZED_FILE, PIPE };
std::unique_ptr<platform::MemoryStream> streamOf(const Bytes& bytes,
                                                 Source source = Source::SIZED_FILE);

// Names the cases of a test run for both sources: File, Pipe.
std::string sourceName(const testing::TestParamInfo<Source>& source);
// How a test's listing shows the parameter: "a file", "a pipe".
void PrintTo(Source source, std::ostream* out);

// What a reader (readWav, readEws, readTape) made of a file: its result and the sample, which
// held EARLIER_SAMPLES and the default parameters before.
inline const std::vector<int16_t> EARLIER_SAMPLES = {5, 6};
struct ReadResult {
  int result;
  std::unique_ptr<WaveSample> sample;
};
ReadResult readWith(int (*reader)(WaveSample&, platform::Stream&), const Bytes& file,
                    Source source = Source::SIZED_FILE);

// Runs write, a file writer, into streams whose writes fail after each of limits bytes, expecting
// the result 0, and into one that fails only beyond size bytes, expecting 1.
void expectFailedWritesReported(const std::function<int(platform::Stream&)>& write,
                                std::initializer_list<uint64_t> limits, uint64_t size);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_SOUND_STREAMS_H_
