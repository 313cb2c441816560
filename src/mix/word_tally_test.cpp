#include "mix/word_tally.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Pass {
  uint16_t word;
  bool add;
};

// The entries of a plan, as pairs, to compare two plans.
std::vector<std::pair<uint32_t, int64_t>> entriesOf(const MixPlan& plan) {
  std::vector<std::pair<uint32_t, int64_t>> entries;
  for (uint32_t e = 0; e < plan.entryCount(); ++e) {
    entries.emplace_back(plan.entries()[e].offset, plan.entries()[e].weight);
  }
  return entries;
}

// Counted by word, the passes give the plan that recording them one by one and merging gives: the
// same offsets, in order, with the same net weights; the first and the last word share offset 0.
TEST(WordTallyTest, GivesThePlanOfThePassesOneByOne) {
  const struct {
    const char* what;
    uint32_t size;
    uint32_t passes;
    bool ends;  // many passes on the first and the last word
  } cases[] = {
      {"fewer cells than words: many words a cell", 1000, 20000, true},
      {"more cells than words", 441000, 65535, true},
      {"a few passes", 10240, 7, false},
      {"one cell", 1, 300, true},
      {"passes that cancel", 5000, 2, false},
  };
  for (const auto& c : cases) {
    std::mt19937 random(c.size + c.passes);
    std::vector<Pass> passes;
    for (uint32_t p = 0; p < c.passes; ++p) {
      uint16_t word = static_cast<uint16_t>(random());
      if (c.ends && p % 5 == 0) word = p % 10 == 0 ? 0 : 65535;
      passes.push_back(Pass{word, random() % 3 != 0});
    }
    if (c.passes == 2) passes = {{123, true}, {123, false}};
    MixBuffer buffer(c.size);
    MixPlan oneByOne(c.passes);
    WordTally tally;
    ASSERT_TRUE(tally.obtained());
    for (const Pass& pass : passes) {
      if (pass.add) {
        oneByOne.recordAdd(buffer.startOfWord(pass.word));
        tally.add(pass.word);
      } else {
        oneByOne.recordSubtract(buffer.startOfWord(pass.word));
        tally.subtract(pass.word);
      }
    }
    oneByOne.merge(c.size);
    MixPlan counted(tally.wordsLeft() + 1);
    tally.recordInto(counted, buffer);
    EXPECT_EQ(entriesOf(counted), entriesOf(oneByOne)) << c.what;
    EXPECT_EQ(tally.wordsLeft(), 0u) << c.what;  // cleared for the next batch
  }
}

}  // namespace
