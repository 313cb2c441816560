#include "mix/loop_start.h"

#include <gtest/gtest.h>

#include <vector>

#include "mix/mix_test_support.h"
#include "platform/worker_pool.h"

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

// A long buffer, searched in pieces over threads, finds the cell the plain search finds: the
// earliest of equal magnitudes across pieces and sections, a zero past a smaller cell, a zero in
// the last cell.
TEST(FindLoopStartTest, ThreadsFindWhatOneFinds) {
  struct Placed {
    uint32_t at;
    int32_t value;
  };
  struct Case {
    const char* what;
    uint32_t size;
    std::vector<Placed> cells;  // over cells of 1000 and -1000 by turns
    uint32_t start;
  };
  const Case cases[] = {
      {"the first of two equal, pieces apart", 3000000, {{2500000, -7}, {100000, 7}}, 100000},
      {"a zero after a smaller one", 3000000, {{70000, 1}, {2900000, 0}}, 2900000},
      {"a zero in the last cell", 3000001, {{3000000, 0}}, 3000000},
      {"two zeros, sections apart", 9000000, {{8999999, 0}, {4500000, 0}}, 4500000},
      {"nothing smaller than the first", 700000, {}, 0},
  };
  platform::WorkerPool pool(4);
  for (const Case& c : cases) {
    MixBuffer buffer(c.size);
    for (uint32_t i = 0; i < c.size; ++i) buffer.cells[i] = i % 2 == 0 ? 1000 : -1000;
    for (const Placed& p : c.cells) buffer.cells[p.at] = p.value;
    EXPECT_EQ(findLoopStart(buffer), c.start) << c.what;
    EXPECT_EQ(findLoopStart(buffer, platform::Machine{&pool, {}}), c.start) << c.what;
  }
}

}  // namespace
