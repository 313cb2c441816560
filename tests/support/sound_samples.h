// Samples for tests and fuzz seeds: made up with the properties a test needs, and put into or
// taken out of a WaveSample. Nothing here needs GoogleTest.
#ifndef LOOPMIX_TESTS_SUPPORT_SOUND_SAMPLES_H_
#define LOOPMIX_TESTS_SUPPORT_SOUND_SAMPLES_H_

#include <cstdint>
#include <vector>

#include "sample/wave_sample.h"

namespace test_support {

// count samples that run through the whole 16-bit range and differ from their neighbours.
std::vector<int16_t> rampSamples(uint32_t count);

// count samples with some of everything: both signs, large and small values, no obvious period.
std::vector<int16_t> noiseSamples(uint32_t count);

// The samples a sample holds.
std::vector<int16_t> samplesOf(const WaveSample& sample);

// Gives sample these samples through allocate. None leave it as it is, since allocate cannot make
// an empty array (it ends the process).
void setSamples(WaveSample& sample, const std::vector<int16_t>& samples);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_SOUND_SAMPLES_H_
