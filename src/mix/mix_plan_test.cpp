#include "mix/mix_plan.h"

#include <gtest/gtest.h>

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

}  // namespace
