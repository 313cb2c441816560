// Small fixtures for the mix tests: sources and buffers built from lists of numbers, and a pinned
// clock for the generator's seed.
#ifndef LOOPMIX_MIX_MIX_TEST_SUPPORT_H_
#define LOOPMIX_MIX_MIX_TEST_SUPPORT_H_

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "mix/mix_buffer.h"
#include "sample/wave_sample.h"

namespace mix_test {

// Replaces the samples of source by values (none leaves it without samples).
inline void setSamples(WaveSample& source, const std::vector<int16_t>& values) {
  if (values.empty()) return;
  source.allocate(static_cast<uint32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) source.samples[i] = values[i];
}

inline void setCells(MixBuffer& buffer, const std::vector<int32_t>& values) {
  for (size_t i = 0; i < values.size(); ++i) buffer.cells[i] = values[i];
}

inline std::vector<int32_t> cellsOf(const MixBuffer& buffer) {
  return std::vector<int32_t>(buffer.cells, buffer.cells + buffer.size);
}

// One pass of a mix as the stage would run it.
struct TestPass {
  uint32_t offset;
  bool add;
};

// The reference: the literal passes, in order.
inline void mixLiterally(MixBuffer& buffer, const WaveSample& source,
                         const std::vector<TestPass>& passes) {
  for (const TestPass& pass : passes) {
    buffer.position = pass.offset;
    if (pass.add) {
      buffer.addPass(source);
    } else {
      buffer.subtractPass(source);
    }
  }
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

// Sets SOURCE_DATE_EPOCH, which the clock reports as the time, for the life of the object.
class PinnedClock {
 public:
  explicit PinnedClock(const std::string& seconds) {
    const char* old = std::getenv("SOURCE_DATE_EPOCH");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("SOURCE_DATE_EPOCH", seconds.c_str(), 1);
  }
  ~PinnedClock() {
    if (hadOld_) {
      setenv("SOURCE_DATE_EPOCH", old_.c_str(), 1);
    } else {
      unsetenv("SOURCE_DATE_EPOCH");
    }
  }
  PinnedClock(const PinnedClock&) = delete;
  PinnedClock& operator=(const PinnedClock&) = delete;

 private:
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace mix_test

#endif  // LOOPMIX_MIX_MIX_TEST_SUPPORT_H_
