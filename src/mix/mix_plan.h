// MixPlan: the passes of a mix, recorded as the mix chooses them and laid into the buffer
// afterwards (applyMixPlan). Each pass is kept as its offset and a weight of +1 or -1
// (WeightedOffset); merging leaves one net weight per offset, the net count of all passes there.
// Why that changes no cell: apply_mix_plan.h.
#ifndef LOOPMIX_MIX_MIX_PLAN_H_
#define LOOPMIX_MIX_MIX_PLAN_H_

#include <cstdint>

#include "convolve/offset_sum.h"

class MixPlan {
 public:
  // Room for expectedPasses passes (16 bytes each), had at once so that recording never allocates
  // in the usual case. Ends the program with "Insufficient memory" when the memory cannot be had.
  explicit MixPlan(uint32_t expectedPasses);
  ~MixPlan();
  MixPlan(const MixPlan&) = delete;
  MixPlan& operator=(const MixPlan&) = delete;

  // Record one pass from offset on; each is O(1).
  void recordAdd(uint32_t offset) { record(offset, 1); }
  void recordSubtract(uint32_t offset) { record(offset, -1); }

  // Passes already netted at one offset (weight of them, negative: subtracting), in rising order of
  // offset with one entry each; a plan of those alone is merged already. The last pass's offset is
  // not taken from them: set it with recordLastOffset.
  void recordNet(uint32_t offset, int64_t weight);
  // Where the last pass began; passes are then recorded (even where their weights net to nothing).
  void recordLastOffset(uint32_t offset) {
    anyRecorded_ = true;
    lastOffset_ = offset;
  }

  // Takes every offset modulo size, then merges the entries of one offset into one of their net
  // weight, drops those whose weight is 0 and sorts the rest by offset. The sum that the plan
  // stands for is unchanged.
  void merge(uint32_t size);

  // Forgets every recorded pass, keeping the room, for the next batch of passes.
  void clear() {
    count_ = 0;
    anyRecorded_ = false;
    merged_ = true;
  }

  uint32_t entryCount() const { return count_; }
  const WeightedOffset* entries() const { return entries_; }

  // Whether any pass was recorded, and the offset of the last one (as recorded): after the literal
  // passes the buffer's position is where the last pass ended.
  bool anyRecorded() const { return anyRecorded_; }
  uint32_t lastOffset() const { return lastOffset_; }

 private:
  void record(uint32_t offset, int64_t weight);

  WeightedOffset* entries_;
  uint32_t count_ = 0;
  uint32_t capacity_;
  bool anyRecorded_ = false;
  uint32_t lastOffset_ = 0;
  bool merged_ = true;  // entries in strictly rising order, none of weight 0
};

#endif  // LOOPMIX_MIX_MIX_PLAN_H_
