// libFuzzer target: readWav on any bytes. Beside what every reader must do, a sound it found is
// written again by writeWav and read back: the same samples, at the same period.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/sample_period.h"
#include "formats/wav_file.h"
#include "reader_oracle.h"

using fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<fuzzing::RoundTrip> trip = fuzzing::checkRoundTrip(readWav, writeWav, data, size);
  if (!trip) return 0;
  const WaveSample& sample = *trip->found.sample;
  const WaveSample& again = *trip->again.sample;
  require(fuzzing::sameSamples(sample, again), "a written WAV keeps its samples");
  require(periodOfWord(sample.parameters.words[PARAM_SAMPLE_PERIOD]) ==
              periodOfWord(again.parameters.words[PARAM_SAMPLE_PERIOD]),
          "a written WAV keeps its period");
  return 0;
}
