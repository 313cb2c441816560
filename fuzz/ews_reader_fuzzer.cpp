// libFuzzer target: readEws on any bytes. Beside what every reader must do, a sound it found is
// written again by writeEws and read back: the same samples and every parameter word, but for the
// sample addresses, which reading the samples sets (a "PARM" after the "BODY" may have changed
// them).
#include <cstddef>
#include <cstdint>

#include "formats/ews_file.h"
#include "reader_oracle.h"

using fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Outcome read = fuzzing::checkReader(readEws, data, size);
  if (read.result != 1) return 0;
  const WaveSample& sample = *read.sample;
  require(sample.sampleCount > 0, "a sound found has samples");
  fuzzing::Outcome again = fuzzing::readFile(readEws, fuzzing::written(writeEws, sample));
  require(again.result == 1, "a written EWS file is read again");
  ParameterBlock expected = sample.parameters;
  expected.setAddress(PARAM_SAMPLE_START, 0);
  expected.setAddress(PARAM_SAMPLE_END, sample.sampleCount - 1);
  require(again.sample->parameters.words == expected.words,
          "a written EWS file keeps its parameters");
  require(fuzzing::sameSamples(sample, *again.sample), "a written EWS file keeps its samples");
  return 0;
}
