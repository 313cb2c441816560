#include "mix/loop_start.h"

#include <gtest/gtest.h>

#include <vector>

#include "mix/mix_test_support.h"

namespace {

struct LoopStartCase {
  std::vector<int32_t> cells;
  uint32_t start;
};

TEST(FindLoopStartTest, FirstZeroOrElseFirstSmallestMagnitude) {
  const LoopStartCase CASES[] = {
      {{7, -3, 3, 9}, 1},   // smallest magnitude; the tie keeps the earlier
      {{5, 0, 2, 0}, 1},    // the first zero
      {{0, 4}, 0},          // a zero in cell 0
      {{6, 6, 6}, 0},       // all alike: the first
      {{1, -1, 5, 0}, 3},   // a zero beats an earlier magnitude of 1
      {{-9}, 0},            // size 1
      {{-5, 5, -4, 4}, 2},  // the sign plays no part
      {{2147483647, -2147483647}, 0},
      {{-2147483647 - 1, 2147483647}, 1},  // -2147483648 has the largest magnitude of all
  };
  for (const LoopStartCase& c : CASES) {
    MixBuffer buffer(static_cast<uint32_t>(c.cells.size()));
    mix_test::setCells(buffer, c.cells);
    EXPECT_EQ(findLoopStart(buffer), c.start) << testing::PrintToString(c.cells);
  }
}

}  // namespace
