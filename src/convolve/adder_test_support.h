// Fixtures for the tests of the exact adder's ways: the sums laid in by their definition
// (offset_sum.h), one value and one cell at a time, and jobs of random entries, samples and cells
// whose starting words sit next to the ends of the 32-bit range.
#ifndef LOOPMIX_CONVOLVE_ADDER_TEST_SUPPORT_H_
#define LOOPMIX_CONVOLVE_ADDER_TEST_SUPPORT_H_

#include <cstdint>
#include <random>
#include <vector>

#include "convolve/offset_sum.h"

namespace adder_test {

// cells[(offset + j) modulo size] += weight * values[j] for every entry and every j, in 32-bit
// words that wrap: the plainest reading of offset_sum.h, for 16-bit samples or 32-bit fold values.
template <typename Value>
void layIn(std::vector<uint32_t>& cells, const std::vector<WeightedOffset>& entries,
           const Value* values, uint32_t count) {
  const uint32_t size = static_cast<uint32_t>(cells.size());
  for (const WeightedOffset& entry : entries) {
    const uint32_t weight = static_cast<uint32_t>(entry.weight);
    uint32_t k = entry.offset;  // (offset + j) modulo size
    for (uint32_t j = 0; j < count; ++j) {
      cells[k] += weight * static_cast<uint32_t>(values[j]);
      if (++k == size) k = 0;
    }
  }
}

// Weights of every kind the runs tell apart: +1 and -1 (also as the 64-bit weights that wrap to
// them), 0, small ones, 2^31 and others whose products wrap many times over.
inline const std::vector<int64_t> WRAPPING_WEIGHTS = {
    1,          -1,         1,           -1,           0,
    2,          -3,         7919,        0x80000000,   -0x80000000LL,
    0xFFFF0001, -123456789, 0x100000001, -0x100000001, 65535,
};

// count entries at random offsets below size, their weights drawn from weights.
inline std::vector<WeightedOffset> randomEntries(std::mt19937& random, uint32_t count,
                                                 uint32_t size,
                                                 const std::vector<int64_t>& weights) {
  std::vector<WeightedOffset> entries(count);
  for (WeightedOffset& entry : entries) {
    entry.offset = static_cast<uint32_t>(random() % size);
    entry.weight = weights[random() % weights.size()];
  }
  return entries;
}

// Full-range samples; the raw outputs of mt19937 are the same everywhere, unlike distributions.
inline std::vector<int16_t> randomSamples(std::mt19937& random, uint32_t count) {
  std::vector<int16_t> samples(count);
  for (int16_t& sample : samples) sample = static_cast<int16_t>(random() >> 16);
  return samples;
}

// Random cells, the first ones a step from wrapping: INT32_MAX, INT32_MIN and -1 as words.
inline std::vector<uint32_t> startingCells(std::mt19937& random, uint32_t size) {
  std::vector<uint32_t> cells(size);
  for (uint32_t& cell : cells) cell = static_cast<uint32_t>(random());
  const uint32_t edges[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  for (uint32_t i = 0; i < 3 && i < size; ++i) cells[i] = edges[i];
  return cells;
}

// A job on these vectors, adding into cells.
inline OffsetSum sumOf(const std::vector<WeightedOffset>& entries,
                       const std::vector<int16_t>& samples, std::vector<uint32_t>& cells) {
  return OffsetSum{entries.data(), static_cast<uint32_t>(entries.size()),
                   samples.data(), static_cast<uint32_t>(samples.size()),
                   cells.data(),   static_cast<uint32_t>(cells.size())};
}

}  // namespace adder_test

#endif  // LOOPMIX_CONVOLVE_ADDER_TEST_SUPPORT_H_
