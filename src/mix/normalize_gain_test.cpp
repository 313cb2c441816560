#include "mix/normalize_gain.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mix/mix_test_support.h"
#include "support/machine_dispatch.h"

namespace {

struct GainCase {
  const char* what;
  std::vector<int32_t> before;
  std::vector<int32_t> after;
};

// Gains behind the expected cells, worked out by hand:
//   1000000 / -500000: g1 = 2147.483642578125, g2 = 4294.96728515625, gain = 2147.4736328125.
//   full span: g1 = g2 = 1, gain = 0.9900000095367431640625.
//   1000: g1 = 2147483.75, gain = 2147483.75 (the margin is below half a unit of the last place).
//   -2147483648 alone: g2 = 2147483647 / 2147483648 rounded = 1, gain = 0.99...
const GainCase CASES[] = {
    {"worked example",
     {1000000, -500000, 0, 1, -1, 3},
     {2147473632, -1073736816, 0, 2147, -2147, 6442}},
    {"a mix that is too loud is lowered",
     {2147483647, -2147483647, 1, -1, 1000},
     {2126008831, -2126008831, 0, 0, 990}},  // magnitude 1 truncates to 0 below a gain of 1
    {"all zero stays as it is", {0, 0, 0}, {0, 0, 0}},
    {"size 1, positive", {1000000}, {2147473632}},
    {"size 1, negative", {-500000}, {-2147478759}},
    {"size 1, zero", {0}, {0}},
    {"only positive cells: the maximum alone decides",
     {1000000, 500000, 0, 1},
     {2147473632, 1073736816, 0, 2147}},
    {"only negative cells: the minimum alone decides", {-1000000, -1, 0}, {-2147473632, -2147, 0}},
    {"a minimum of -2147483648 counts with its true magnitude",
     {-2147483647 - 1, 2147483647, 1000},
     {-2126008832, 2126008831, 990}},
    {"-2147483648 alone", {-2147483647 - 1, 0}, {-2126008832, 0}},
    // The rounded gain carries small extremes past full scale; they are held at the edge.
    {"maximum 1000 is clamped", {1000, 999, 0}, {2147483647, 2145336266, 0}},
    {"minimum -1000 is clamped, never to -2147483648", {-1000, -999}, {-2147483647, -2145336266}},
    {"maximum 1", {1, 0}, {2147483647, 0}},
    {"minimum -1", {-1, 0}, {-2147483647, 0}},
    {"both sides, the smaller gain wins", {-1000, 3}, {-2147483647, 6442451}},
};

TEST(NormalizeGainTest, ScalesTheLargerExtremeJustBelowFullScale) {
  for (const GainCase& c : CASES) {
    MixBuffer buffer(static_cast<uint32_t>(c.before.size()));
    mix_test::setCells(buffer, c.before);
    buffer.position = 1;
    buffer.loopStart = 0;
    normalizeGain(buffer);
    EXPECT_EQ(mix_test::cellsOf(buffer), c.after) << c.what;
    EXPECT_EQ(buffer.size, c.before.size()) << c.what;
    EXPECT_EQ(buffer.position, 1u) << c.what;
    EXPECT_EQ(buffer.loopStart, 0u) << c.what;
  }
}

// A long loop goes in pieces, shared out over threads: the extremes are the whole loop's, wherever
// they lie, and every cell is scaled as in a loop of those extremes alone; a stretch of zeros
// stays zero.
TEST(NormalizeGainTest, PiecesOverThreadsScaleAsOneLoop) {
  const uint32_t size = 3 * 65536 + 5;
  std::mt19937 random(5);
  std::vector<int32_t> before(size, 0);
  for (uint32_t i = 0; i < size; ++i) {
    if (i < 65536 || i >= 2 * 65536) before[i] = static_cast<int32_t>(random() % 2000001) - 1000000;
  }
  before[size - 1] = 7654321;  // the maximum, in the last, short piece
  before[70000] = 0;           // within the stretch of zeros
  before[100] = -3000000;      // the minimum, in the first
  // The same extremes alone, with one cell of each piece beside them.
  const std::vector<uint32_t> probes = {5, 65536 + 9, 2 * 65536 + 3};
  MixBuffer small(static_cast<uint32_t>(2 + probes.size()));
  std::vector<int32_t> smallCells = {7654321, -3000000};
  for (uint32_t p : probes) smallCells.push_back(before[p]);
  mix_test::setCells(small, smallCells);
  normalizeGain(small);
  for (const test_support::Dispatch& d : test_support::DISPATCHES) {
    test_support::DispatchedMachine dispatched(d);
    MixBuffer buffer(size);
    mix_test::setCells(buffer, before);
    normalizeGain(buffer, dispatched.machine);
    EXPECT_EQ(buffer.cells[size - 1], small.cells[0]) << d.what;
    EXPECT_EQ(buffer.cells[100], small.cells[1]) << d.what;
    for (size_t p = 0; p < probes.size(); ++p) {
      EXPECT_EQ(buffer.cells[probes[p]], small.cells[2 + p]) << d.what;
    }
    for (uint32_t i = 65536; i < 2 * 65536; ++i) ASSERT_EQ(buffer.cells[i], 0) << d.what;
  }
}

}  // namespace
