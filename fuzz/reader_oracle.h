// What every reader must do with any bytes at all: come to an end without a crash, a hang or a
// sanitizer report; allocate in proportion to the input (the sample never holds more samples
// than the input has bytes, and one closing sample); and read the same from a file as from a
// pipe, which the readers reach by different paths (arrays sized from the file's size up front, or
// grown as the samples arrive). A violation ends the process with a message, which libFuzzer
// reports as a crash with the input that caused it.
#ifndef LOOPMIX_FUZZ_READER_ORACLE_H_
#define LOOPMIX_FUZZ_READER_ORACLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"
#include "sample/wave_sample.h"

namespace fuzzing {

using Reader = int (*)(WaveSample&, platform::Stream&);
using Writer = int (*)(const WaveSample&, platform::Stream&);

// A reader's result and the sample it left.
struct Outcome {
  int result = 0;
  std::unique_ptr<WaveSample> sample;
};

// Reads bytes with reader into a new sample, from a stream that knows its size (a file) or from
// one that does not (a pipe).
Outcome readFile(Reader reader, const std::vector<uint8_t>& bytes);
Outcome readPipe(Reader reader, const std::vector<uint8_t>& bytes);

// Reads the input both ways and requires the same outcome and a sample in proportion to the
// input. Returns the outcome of the file.
Outcome checkReader(Reader reader, const uint8_t* data, size_t size);

// Every parameter word, the pitch, the sample count and every sample equal.
bool sameSample(const WaveSample& a, const WaveSample& b);
bool sameSamples(const WaveSample& a, const WaveSample& b);

// Reads the input as a file with folded, a reader that folds a long sound onto foldSize places,
// and requires what plain reads of it: the same result, parameters, pitch and count, and in place
// of the samples their fold where the sound came folded (at least twice the places long), else
// the same samples.
void checkFolded(Reader plain, Reader folded, uint32_t foldSize, const uint8_t* data, size_t size);

// What writer writes of thing: a sample, or a mix buffer for writeTape.
template <typename Thing>
std::vector<uint8_t> written(int (*writer)(const Thing&, platform::Stream&), const Thing& thing) {
  platform::MemoryStream stream;
  require(writer(thing, stream) == 1, "a write to memory succeeds");
  return stream.bytes();
}

// A sound that reader found in the input, as checkReader read it, and as reader reads it again
// after writer wrote it. Requires that it has samples and is found again.
struct RoundTrip {
  Outcome found;
  Outcome again;
};

// Checks the input as checkReader does; when reader finds a sound in it (result 1), also writes
// and reads it again. Nothing when it finds none.
std::optional<RoundTrip> checkRoundTrip(Reader reader, Writer writer, const uint8_t* data,
                                        size_t size);

}  // namespace fuzzing

#endif  // LOOPMIX_FUZZ_READER_ORACLE_H_
