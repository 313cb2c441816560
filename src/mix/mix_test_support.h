// Small fixtures for the mix tests: buffers set from and read into lists of numbers, and random
// sources. Sources from lists: setSamples (support/sound_samples.h); a pinned clock for the
// generator's seed: ScopedEnvironment on SOURCE_DATE_EPOCH (support/scratch_space.h).
#ifndef LOOPMIX_MIX_MIX_TEST_SUPPORT_H_
#define LOOPMIX_MIX_MIX_TEST_SUPPORT_H_

#include <cstdint>
#include <random>
#include <vector>

#include "mix/mix_buffer.h"
#include "sample/wave_sample.h"

namespace mix_test {

inline void setCells(MixBuffer& buffer, const std::vector<int32_t>& values) {
  for (size_t i = 0; i < values.size(); ++i) buffer.cells[i] = values[i];
}

inline std::vector<int32_t> cellsOf(const MixBuffer& buffer) {
  return std::vector<int32_t>(buffer.cells, buffer.cells + buffer.size);
}

// Samples drawn from a seeded generator, within -amplitude..amplitude - 1 (amplitude at most
// 32768). The raw 32-bit outputs of mt19937 are the same everywhere, unlike the distributions.
inline std::vector<int16_t> randomSamples(std::mt19937& random, uint32_t count, int32_t amplitude) {
  std::vector<int16_t> samples(count);
  for (int16_t& s : samples) {
    s = static_cast<int16_t>(static_cast<int32_t>(random() % (2u * amplitude)) - amplitude);
  }
  return samples;
}

}  // namespace mix_test

#endif  // LOOPMIX_MIX_MIX_TEST_SUPPORT_H_
