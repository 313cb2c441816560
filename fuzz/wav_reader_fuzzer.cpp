// libFuzzer target: readWav on any bytes. Beside what every reader must do, a sound it found is
// written again by writeWav and read back: the same samples, at the same period; and written with
// its loop points, the same samples again, and the same pitch.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/sample_period.h"
#include "formats/wav_file.h"
#include "reader_oracle.h"

using fuzzing::require;

namespace {

int writeWavWithLoopPoints(const WaveSample& sample, platform::Stream& stream) {
  return writeWav(sample, stream, WavLoopPoints::SAMPLER_CHUNK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<fuzzing::RoundTrip> trip = fuzzing::checkRoundTrip(readWav, writeWav, data, size);
  if (!trip) return 0;
  const WaveSample& sample = *trip->found.sample;
  const WaveSample& again = *trip->again.sample;
  require(fuzzing::sameSamples(sample, again), "a written WAV keeps its samples");
  require(periodOfWord(sample.parameters.words[PARAM_SAMPLE_PERIOD]) ==
              periodOfWord(again.parameters.words[PARAM_SAMPLE_PERIOD]),
          "a written WAV keeps its period");
  fuzzing::Outcome looped =
      fuzzing::readFile(readWav, fuzzing::written(writeWavWithLoopPoints, sample));
  require(looped.result == 1 && fuzzing::sameSamples(sample, *looped.sample),
          "a WAV written with loop points keeps its samples");
  require(sample.sampleCount < 2 || looped.sample->pitch == sample.pitch,
          "a WAV written with loop points keeps its pitch");
  return 0;
}
