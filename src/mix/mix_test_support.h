// Small fixtures for the mix tests: sources and buffers built from lists of numbers, and a pinned
// clock for the generator's seed.
#ifndef LOOPMIX_MIX_MIX_TEST_SUPPORT_H_
#define LOOPMIX_MIX_MIX_TEST_SUPPORT_H_

#include <cstdint>
#include <cstdlib>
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
