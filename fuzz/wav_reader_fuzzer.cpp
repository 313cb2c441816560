// libFuzzer target: readWav on any bytes. Beside what every reader must do, a sound it found is
// written again by writeWav and read back: the same samples, at the same period.
#include <cstddef>
#include <cstdint>

#include "formats/sample_period.h"
#include "formats/wav_file.h"
#include "reader_oracle.h"

using fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Outcome read = fuzzing::checkReader(readWav, data, size);
  if (read.result != 1) return 0;
  const WaveSample& sample = *read.sample;
  require(sample.sampleCount > 0, "a sound found has samples");
  fuzzing::Outcome again = fuzzing::readFile(readWav, fuzzing::written(writeWav, sample));
  require(again.result == 1, "a written WAV is read again");
  require(fuzzing::sameSamples(sample, *again.sample), "a written WAV keeps its samples");
  require(periodOfWord(sample.parameters.words[PARAM_SAMPLE_PERIOD]) ==
              periodOfWord(again.sample->parameters.words[PARAM_SAMPLE_PERIOD]),
          "a written WAV keeps its period");
  return 0;
}
