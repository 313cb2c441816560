// libFuzzer target: readWav on any bytes, with the 8- and 16-bit formats alone and with the wider
// ones (/W). Beside what every reader must do, a sound it found is written again by writeWav and
// read back: the same samples, at the same period; and written with its loop points, the same
// samples again, and the same pitch. A file with a sound in the narrow formats has one in the wide
// ones too, which take more and refuse nothing more. Read folded onto a few places, as a long
// source under a short loop is, it gives the fold of the same samples.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/sample_period.h"
#include "formats/wav_file.h"
#include "reader_oracle.h"

using fuzzing::require;

namespace {

int readWavWide(WaveSample& sample, platform::Stream& stream) {
  return readWav(sample, stream, platform::Machine{}, WavFormats::WIDE);
}

// Folded onto 1 and onto 7 places: a lap a sample, and laps that end inside a block.
int readWavFoldedOnto1(WaveSample& sample, platform::Stream& stream) {
  return readWav(sample, stream, platform::Machine{}, WavFormats::WIDE, 1);
}

int readWavFoldedOnto7(WaveSample& sample, platform::Stream& stream) {
  return readWav(sample, stream, platform::Machine{}, WavFormats::WIDE, 7);
}

int writeWavWithLoopPoints(const WaveSample& sample, platform::Stream& stream) {
  return writeWav(sample, stream, WavLoopPoints::SAMPLER_CHUNK);
}

// Returns whether the reader found a sound.
bool checkFormats(fuzzing::Reader reader, const uint8_t* data, size_t size) {
  std::optional<fuzzing::RoundTrip> trip = fuzzing::checkRoundTrip(reader, writeWav, data, size);
  if (!trip) return false;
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
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool narrow = checkFormats(readWav, data, size);
  const bool wide = checkFormats(readWavWide, data, size);
  require(!narrow || wide, "what the 8- and 16-bit formats find, the wide ones find too");
  fuzzing::checkFolded(readWavWide, readWavFoldedOnto1, 1, data, size);
  fuzzing::checkFolded(readWavWide, readWavFoldedOnto7, 7, data, size);
  return 0;
}
