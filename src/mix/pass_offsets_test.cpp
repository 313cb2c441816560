#include "mix/pass_offsets.h"

#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "mix/r250.h"
#include "support/scratch_space.h"

namespace {

std::vector<uint32_t> evenOffsets(uint32_t passes, uint32_t size) {
  std::vector<uint32_t> offsets;
  for (uint32_t pass = 1; pass <= passes; ++pass) offsets.push_back(evenOffset(pass, passes, size));
  return offsets;
}

TEST(PassOffsetsTest, EvenOffsetsSpreadThePassesOverTheLoop) {
  const struct {
    const char* what;
    uint32_t passes;
    uint32_t size;
    std::vector<uint32_t> offsets;
  } cases[] = {
      {"one pass starts at 0", 1, 10240, {0}},
      {"four passes over 10240 cells", 4, 10240, {0, 2560, 5120, 7680}},
      {"the divisions truncate", 3, 10, {0, 3, 6}},
      {"more passes than cells", 5, 2, {0, 0, 0, 1, 1}},
      // (pass - 1) * size passes 2^32 at the last pass: 5 * 1073741823 wraps to 1073741819.
      {"a product that wraps",
       6,
       1073741823,
       {0, 178956970, 357913941, 536870911, 715827882, 178956969}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evenOffsets(c.passes, c.size), c.offsets) << c.what;
  }
}

// Pass after pass, the stepped starts are the divided ones, across the wraps of the 32-bit product
// too (at 65535 passes, from 65539 cells on).
TEST(PassOffsetsTest, SteppedEvenOffsetsAreTheDividedOnes) {
  const struct {
    uint32_t passes;
    uint32_t size;
  } cases[] = {
      {1, 10240},
      {3, 10},
      {5, 2},
      {100, 10240},
      {65535, 10240},
      {65535, 65535},
      {65535, 65538},
      {65535, 65539},
      {65535, 441000},
      {65535, 2646000},
      {65535, 100000000},
      {6, 1073741823},
      {65535, 1073741823},
      {40000, 999999937},
  };
  for (const auto& c : cases) {
    EvenOffsets stepped(c.passes, c.size);
    std::vector<uint32_t> offsets;
    for (uint32_t pass = 1; pass <= c.passes; ++pass) offsets.push_back(stepped.next());
    EXPECT_EQ(offsets, evenOffsets(c.passes, c.size)) << c.passes << " passes over " << c.size;
  }
}

// The random starts of a pinned seed, pinned: the generator's words scaled to the loop in
// extended precision, which a change of the word, the scaling or the rounding would move.
TEST(PassOffsetsTest, RandomOffsetsFollowThePinnedGenerator) {
  test_support::ScopedEnvironment clock("SOURCE_DATE_EPOCH", std::string("7"));
  MixBuffer buffer(10240);  // seeds the generator from the clock
  r250InitFromSeed(7);
  std::vector<uint32_t> offsets;
  for (uint32_t pass = 1; pass <= 5; ++pass) offsets.push_back(passOffset(buffer, true, pass, 5));
  EXPECT_EQ(offsets, (std::vector<uint32_t>{8937, 9297, 8584, 1946, 3299}));
  EXPECT_EQ(passOffset(buffer, false, 2, 4), 2560u);
}

}  // namespace
