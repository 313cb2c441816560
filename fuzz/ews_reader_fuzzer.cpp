// libFuzzer target: readEws on any bytes. Beside what every reader must do, a sound it found is
// written again by writeEws and read back: the same samples and every parameter word, but for the
// sample addresses, which reading the samples sets (a "PARM" after the "BODY" may have changed
// them). Read folded onto a few places, it gives the fold of the same samples.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/ews_file.h"
#include "reader_oracle.h"

using fuzzing::require;

namespace {

int readEwsFoldedOnto5(WaveSample& sample, platform::Stream& stream) {
  return readEws(sample, stream, platform::Machine{}, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::checkFolded(readEws, readEwsFoldedOnto5, 5, data, size);
  std::optional<fuzzing::RoundTrip> trip = fuzzing::checkRoundTrip(readEws, writeEws, data, size);
  if (!trip) return 0;
  const WaveSample& sample = *trip->found.sample;
  const WaveSample& again = *trip->again.sample;
  ParameterBlock expected = sample.parameters;
  expected.setAddress(PARAM_SAMPLE_START, 0);
  expected.setAddress(PARAM_SAMPLE_END, sample.sampleCount - 1);
  require(again.parameters.words == expected.words, "a written EWS file keeps its parameters");
  require(fuzzing::sameSamples(sample, again), "a written EWS file keeps its samples");
  return 0;
}
