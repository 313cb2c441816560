#include "mix/mix_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

std::vector<std::pair<uint32_t, int64_t>> entriesOf(const MixPlan& plan) {
  std::vector<std::pair<uint32_t, int64_t>> entries;
  for (uint32_t i = 0; i < plan.entryCount(); ++i) {
    entries.emplace_back(plan.entries()[i].offset, plan.entries()[i].weight);
  }
  return entries;
}

TEST(MixPlanTest, RecordsPassesInOrder) {
  MixPlan plan(4);
  EXPECT_FALSE(plan.anyRecorded());
  plan.recordAdd(7);
  plan.recordSubtract(3);
  plan.recordAdd(7);
  EXPECT_TRUE(plan.anyRecorded());
  EXPECT_EQ(plan.lastOffset(), 7u);
  EXPECT_EQ(entriesOf(plan), (std::vector<std::pair<uint32_t, int64_t>>{{7, 1}, {3, -1}, {7, 1}}));
}

// More passes than announced: the room grows and nothing recorded is lost.
TEST(MixPlanTest, GrowsPastTheExpectedCount) {
  MixPlan plan(1);
  for (uint32_t i = 0; i < 1000; ++i) plan.recordAdd(i);
  ASSERT_EQ(plan.entryCount(), 1000u);
  for (uint32_t i = 0; i < 1000; ++i) EXPECT_EQ(plan.entries()[i].offset, i);
  EXPECT_EQ(plan.lastOffset(), 999u);
}

TEST(MixPlanTest, MergeSumsEachOffsetAndDropsThoseThatCancel) {
  MixPlan plan(8);
  plan.recordAdd(9);
  plan.recordSubtract(2);
  plan.recordAdd(4);
  plan.recordAdd(9);
  plan.recordAdd(2);   // cancels the subtraction at 2
  plan.recordAdd(19);  // 19 modulo 10 is 9
  plan.recordSubtract(0);
  plan.recordSubtract(0);
  plan.merge(10);
  EXPECT_EQ(entriesOf(plan), (std::vector<std::pair<uint32_t, int64_t>>{{0, -2}, {4, 1}, {9, 3}}));
  EXPECT_EQ(plan.lastOffset(), 0u);
  plan.merge(10);  // merging again changes nothing
  EXPECT_EQ(entriesOf(plan), (std::vector<std::pair<uint32_t, int64_t>>{{0, -2}, {4, 1}, {9, 3}}));
}

// Passes netted already (a tally's) are merged as they come; mixed with single passes, or out of
// order, or past the cells, they are merged as any others. The last pass's offset is set apart.
TEST(MixPlanTest, NetPassesInOrderNeedNoMerge) {
  MixPlan net(4);
  net.recordNet(1, 3);
  net.recordNet(5, -2);
  net.recordLastOffset(5);
  net.merge(10);
  EXPECT_EQ(entriesOf(net), (std::vector<std::pair<uint32_t, int64_t>>{{1, 3}, {5, -2}}));
  EXPECT_TRUE(net.anyRecorded());
  EXPECT_EQ(net.lastOffset(), 5u);

  MixPlan mixed(4);
  mixed.recordNet(12, 2);  // past 10 cells: offset 2
  mixed.recordNet(2, 1);
  mixed.recordSubtract(3);
  mixed.recordLastOffset(7);
  mixed.merge(10);
  EXPECT_EQ(entriesOf(mixed), (std::vector<std::pair<uint32_t, int64_t>>{{2, 3}, {3, -1}}));
  EXPECT_EQ(mixed.lastOffset(), 7u);
}

// Against a plain map of net weights: loops short and long beside the passes (the merge sums a
// short loop's offsets in place and orders a long loop's), passes in random order and in rising
// runs (merged run with run, or past MAX_MERGED_RUNS of them sorted).
TEST(MixPlanTest, MergeAgreesWithNetWeightsPerOffset) {
  struct Case {
    uint32_t size;
    uint32_t passes;
    uint32_t runs;  // 0: random offsets
  };
  const Case cases[] = {{1, 50, 0},         {7, 1000, 0},       {1000, 800, 0},
                        {1000, 3000, 1},    {100000, 5000, 0},  {100000, 5000, 1},
                        {100000, 5000, 2},  {100000, 5000, 7},  {100000, 5000, 64},
                        {100000, 5000, 65}, {100000, 5000, 300}};
  std::mt19937 random(3);
  for (const Case& c : cases) {
    MixPlan plan(c.passes);
    std::map<uint32_t, int64_t> net;
    for (uint32_t p = 0; p < c.passes; ++p) {
      uint32_t runLength = c.runs == 0 ? 1 : (c.passes - 1) / c.runs + 1;
      uint32_t offset = c.runs == 0
                            ? static_cast<uint32_t>(random())
                            : static_cast<uint32_t>(uint64_t{p % runLength} * c.size / runLength);
      bool add = random() % 2 == 0;
      if (add) {
        plan.recordAdd(offset);
      } else {
        plan.recordSubtract(offset);
      }
      net[offset % c.size] += add ? 1 : -1;
    }
    plan.merge(c.size);
    std::vector<std::pair<uint32_t, int64_t>> expected;
    for (const auto& [offset, weight] : net) {
      if (weight != 0) expected.emplace_back(offset, weight);
    }
    EXPECT_EQ(entriesOf(plan), expected) << c.size << " cells, " << c.passes << " passes";
  }
}

}  // namespace
