#include "mix/mix_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "mix/mix_test_support.h"
#include "mix/r250.h"
#include "support/scratch_space.h"
#include "support/sound_samples.h"

namespace {

using mix_test::cellsOf;
using mix_test::setCells;
using test_support::setSamples;

TEST(MixBufferTest, ConstructionGivesZeroCellsAndSeedsTheGenerator) {
  test_support::ScopedEnvironment clock("SOURCE_DATE_EPOCH", std::string("1"));
  r250InitFromSeed(999);
  MixBuffer buffer(5);
  EXPECT_EQ(buffer.size, 5u);
  EXPECT_EQ(buffer.position, 0u);
  EXPECT_EQ(buffer.loopStart, 0u);
  EXPECT_EQ(cellsOf(buffer), std::vector<int32_t>(5, 0));
  EXPECT_EQ(r250Index, 0);
  EXPECT_EQ(r250NextWord(), 25577);  // seeded anew from the clock's 1
}

TEST(MixBufferDeathTest, MemoryThatCannotBeHadEndsTheProgram) {
  EXPECT_EXIT(MixBuffer buffer(0), testing::ExitedWithCode(1), "");
}

struct RandomStartCase {
  uint32_t size;
  uint16_t word;
  uint32_t position;
};

TEST(MixBufferTest, RandomStartIsTheSizeTimesTheFraction) {
  const RandomStartCase CASES[] = {
      {10240, 0x0000, 0},
      {10240, 0xFFFF, 0},  // the fraction 1.0 gives size, which wraps to 0
      {10240, 0xFFFE, 10239},
      {10240, 0x8000, 5120},  // 10240 * 32768 / 65535 = 5120.08
      {1, 0x7FFF, 0},
      {1073741823, 0xFFFE, 1073725438},  // 1073741823 * 65534 / 65535 = 1073725438.75
  };
  for (const RandomStartCase& c : CASES) {
    MixBuffer buffer(c.size);
    r250Table[0] = c.word;  // the next step is word 0 XOR word 103
    r250Table[103] = 0;
    EXPECT_EQ(buffer.randomStart(), c.position) << c.size << " " << c.word;
  }
}

struct PassCase {
  const char* what;
  uint32_t size;
  std::vector<int32_t> before;
  std::vector<int16_t> source;
  uint32_t start;
  bool add;
  std::vector<int32_t> after;
  uint32_t positionAfter;
};

TEST(MixBufferTest, PassesLayTheSourceAroundTheBuffer) {
  const PassCase CASES[] = {
      {"from 0", 4, {0, 0, 0, 0}, {1, 2, 3}, 0, true, {1, 2, 3, 0}, 3},
      {"wraps at the end", 4, {0, 0, 0, 0}, {1, 2, 3}, 2, true, {3, 0, 1, 2}, 1},
      {"subtracts", 4, {10, 10, 10, 10}, {1, -2, 3}, 3, false, {12, 7, 10, 9}, 2},
      {"size 1 takes every sample", 1, {5}, {1, 2, 3, -10}, 0, true, {1}, 0},
      // 2.5 times the buffer: twice around, then half a third time.
      {"two and a half laps",
       4,
       {0, 0, 0, 0},
       {1, 2, 3, 4, 10, 20, 30, 40, 100, 200},
       1,
       true,
       {4 + 40, 1 + 10 + 100, 2 + 20 + 200, 3 + 30},
       3},
      {"2147483647 plus 1 wraps", 2, {2147483647, 0}, {1}, 0, true, {-2147483647 - 1, 0}, 1},
      {"-2147483648 minus 1 wraps", 2, {0, -2147483647 - 1}, {1}, 1, false, {0, 2147483647}, 0},
      {"widened with the sign", 1, {0}, {-32768, -32768}, 0, false, {65536}, 0},
      {"no samples changes nothing", 3, {1, 2, 3}, {}, 2, true, {1, 2, 3}, 2},
  };
  for (const PassCase& c : CASES) {
    // The pass from the case's start, its cells and position checked.
    auto check = [&](const WaveSample& source, const char* form) {
      MixBuffer buffer(c.size);
      setCells(buffer, c.before);
      buffer.position = c.start;
      if (c.add) {
        buffer.addPass(source);
      } else {
        buffer.subtractPass(source);
      }
      EXPECT_EQ(cellsOf(buffer), c.after) << c.what << form;
      EXPECT_EQ(buffer.position, c.positionAfter) << c.what << form;
    };
    WaveSample source;
    setSamples(source, c.source);
    check(source, "");
    // A source longer than the buffer, held folded onto it, lays in the same sums.
    if (c.source.size() <= c.size) continue;
    WaveSample folded;
    folded.allocateFold(c.size, static_cast<uint32_t>(c.source.size()));
    for (size_t i = 0; i < c.source.size(); ++i) {
      folded.fold[i % c.size] += static_cast<uint32_t>(int32_t{c.source[i]});
    }
    check(folded, ", folded");
  }
}

TEST(MixBufferTest, SubtractingFromTheSameOffsetUndoesAnAdd) {
  WaveSample source;
  std::vector<int16_t> values;
  for (int i = 0; i < 23; ++i) values.push_back(static_cast<int16_t>(i * 2999 - 32768));
  setSamples(source, values);
  for (uint32_t size : {1u, 7u, 23u, 64u}) {
    MixBuffer buffer(size);
    std::vector<int32_t> before;
    for (uint32_t i = 0; i < size; ++i) before.push_back(static_cast<int32_t>(i * 1000003u));
    setCells(buffer, before);
    buffer.position = size / 2;
    buffer.addPass(source);
    buffer.position = size / 2;
    buffer.subtractPass(source);
    EXPECT_EQ(cellsOf(buffer), before) << size;
  }
}

}  // namespace
