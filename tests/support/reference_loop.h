// The loop that a run should make, computed here step by step from the program's rules in the
// plainest way (one wide sum per cell, every pass sample by sample), without any of the program's
// own mixing code, so that the end-to-end tests check the program against something independent.
// The files that hold it are built with sound_bytes.h: monoWav(referenceLoop(...), rate), or
// tapeFile(referenceCells(...)).
#ifndef LOOPMIX_TESTS_SUPPORT_REFERENCE_LOOP_H_
#define LOOPMIX_TESTS_SUPPORT_REFERENCE_LOOP_H_

#include <cstdint>
#include <vector>

namespace test_support {

struct LoopSettings {
  uint32_t passes = 100;
  uint32_t size = 10240;
  bool random = true;
  bool alternate = true;      // add and subtract by turns
  uint64_t clockSeconds = 0;  // seeds the random offsets (its low 16 bits)
};

// The size finished cells, after the gain and turned to begin at the loop start.
std::vector<int32_t> referenceCells(const std::vector<int16_t>& source,
                                    const LoopSettings& settings);

// The samples of the destination: the upper half of each cell, then a copy of the first.
std::vector<int16_t> referenceLoop(const std::vector<int16_t>& source,
                                   const LoopSettings& settings);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_REFERENCE_LOOP_H_
