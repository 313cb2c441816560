#include "mix/mix_plan.h"

#include <algorithm>
#include <cstring>

#include "mix/scratch_block.h"
#include "platform/memory.h"

namespace {

WeightedOffset* allocateEntries(uint32_t capacity) {
  void* block = platform::allocateZeroed(capacity, sizeof(WeightedOffset));
  if (block == nullptr) platform::refuseMemory();
  return static_cast<WeightedOffset*>(block);
}

}  // namespace

MixPlan::MixPlan(uint32_t expectedPasses)
    : entries_(allocateEntries(std::max<uint32_t>(expectedPasses, 1))),
      capacity_(std::max<uint32_t>(expectedPasses, 1)) {}

MixPlan::~MixPlan() { platform::releaseBlock(entries_); }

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
}

void MixPlan::merge(uint32_t size) {
  for (uint32_t i = 0; i < count_; ++i) entries_[i].offset %= size;
  // Many passes on a short loop: their weights summed per offset in one array of the loop's size
  // (no larger than the plan itself), which leaves them in order without a sort.
  if (count_ > 1 && size <= 2 * uint64_t{count_}) {
    ScratchBlock<int64_t> weights(size);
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
  // Evenly spaced passes come in order already.
  if (!std::is_sorted(entries_, entries_ + count_, byOffset)) {
    std::sort(entries_, entries_ + count_, byOffset);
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
