#include "mix/mix_plan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/scratch_block.h"

namespace {

// Rising runs beyond this many are sorted instead of merged.
constexpr size_t MAX_MERGED_RUNS = 64;

// The entries come one by one, and merging leaves a plan with fewer of them than it has room
// for: small pages, so that the room never brought in takes no memory.
WeightedOffset* allocateEntries(uint32_t capacity) {
  return static_cast<WeightedOffset*>(
      platform::allocateNeeded(capacity, sizeof(WeightedOffset), platform::BlockPages::SMALL));
}

}  // namespace

MixPlan::MixPlan(uint32_t expectedPasses)
    : entries_(allocateEntries(std::max<uint32_t>(expectedPasses, 1))),
      capacity_(std::max<uint32_t>(expectedPasses, 1)) {}

MixPlan::~MixPlan() { platform::releaseBlock(entries_); }

void MixPlan::recordNet(uint32_t offset, int64_t weight) {
  const uint32_t lastOffset = lastOffset_;
  const bool anyRecorded = anyRecorded_;
  const bool merged =
      merged_ && weight != 0 && (count_ == 0 || offset > entries_[count_ - 1].offset);
  record(offset, weight);
  lastOffset_ = lastOffset;
  anyRecorded_ = anyRecorded;
  merged_ = merged;
}

void MixPlan::record(uint32_t offset, int64_t weight) {
  if (count_ == capacity_) {
    // More passes than announced: twice the room, so that recording stays O(1) on average.
    uint32_t larger = capacity_ > UINT32_MAX / 2 ? UINT32_MAX : capacity_ * 2;
    if (larger == capacity_) platform::refuseMemory();
    WeightedOffset* grown = allocateEntries(larger);
    std::memcpy(grown, entries_, sizeof(WeightedOffset) * count_);
    platform::releaseBlock(entries_);
    entries_ = grown;
    capacity_ = larger;
  }
  entries_[count_++] = WeightedOffset{offset, weight};
  anyRecorded_ = true;
  lastOffset_ = offset;
  merged_ = false;
}

void MixPlan::merge(uint32_t size) {
  if (merged_ && (count_ == 0 || entries_[count_ - 1].offset < size)) return;
  merged_ = false;
  for (uint32_t i = 0; i < count_; ++i) entries_[i].offset %= size;
  // Many passes on a short loop: their weights summed per offset in one array of the loop's size
  // (no larger than the plan itself), which leaves them in order without a sort.
  if (count_ > 1 && size <= 2 * uint64_t{count_}) {
    platform::ScratchBlock<int64_t> weights(size);
    if (weights.obtained()) {
      int64_t* sums = weights.data();
      for (uint32_t i = 0; i < count_; ++i) sums[entries_[i].offset] += entries_[i].weight;
      uint32_t kept = 0;
      for (uint32_t offset = 0; offset < size; ++offset) {
        if (sums[offset] != 0) entries_[kept++] = WeightedOffset{offset, sums[offset]};
      }
      count_ = kept;
      return;
    }
  }
  auto byOffset = [](const WeightedOffset& a, const WeightedOffset& b) {
    return a.offset < b.offset;
  };
  // Evenly spaced passes come in a few rising runs (one more each time their 32-bit product
  // wraps): those are merged, run with run; passes in any other order are sorted.
  std::vector<uint32_t> runStarts;
  runStarts.push_back(0);
  for (uint32_t i = 1; i < count_ && runStarts.size() <= MAX_MERGED_RUNS; ++i) {
    if (entries_[i].offset < entries_[i - 1].offset) runStarts.push_back(i);
  }
  if (runStarts.size() > MAX_MERGED_RUNS) {
    std::sort(entries_, entries_ + count_, byOffset);
  } else {
    runStarts.push_back(count_);
    while (runStarts.size() > 2) {
      std::vector<uint32_t> merged;
      for (size_t r = 0; r + 2 < runStarts.size(); r += 2) {
        std::inplace_merge(entries_ + runStarts[r], entries_ + runStarts[r + 1],
                           entries_ + runStarts[r + 2], byOffset);
        merged.push_back(runStarts[r]);
      }
      if (runStarts.size() % 2 == 0) merged.push_back(runStarts[runStarts.size() - 2]);
      merged.push_back(count_);
      runStarts.swap(merged);
    }
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count_;) {
    WeightedOffset merged = entries_[i];
    for (++i; i < count_ && entries_[i].offset == merged.offset; ++i) {
      merged.weight += entries_[i].weight;
    }
    if (merged.weight != 0) entries_[kept++] = merged;
  }
  count_ = kept;
}
