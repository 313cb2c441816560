#include "mix/pass_layer.h"

#include <algorithm>

#include "mix/apply_mix_plan.h"
#include "mix/circular_convolution.h"
#include "mix/mix_runs.h"

LayingSchedule chooseSchedule(bool literalPasses, uint32_t passes, uint32_t sampleCount,
                              uint32_t size) {
  if (literalPasses) return LayingSchedule::PASS_BY_PASS;
  // Judged before the offsets are known: every pass at one offset makes the largest sums.
  WeightedOffset worst{0, passes};
  ConvolutionShape shape = convolutionShape(&worst, 1, sampleCount, size);
  uint32_t offsets = std::min(passes, size);
  bool transformCheaper =
      shape.possible && convolutionCost(shape, sampleCount) < runsCost(offsets, sampleCount, size);
  return transformCheaper ? LayingSchedule::AT_ONCE : LayingSchedule::BATCHES;
}

PassLayer::PassLayer(LayingSchedule schedule, uint32_t passes, const WaveSample& source,
                     MixBuffer& buffer, Checkpoint checkpoint)
    : schedule_(schedule),
      source_(source),
      buffer_(buffer),
      checkpoint_(checkpoint),
      plan_(schedule == LayingSchedule::PASS_BY_PASS ? 1 : passes),
      passWork_(std::min(source.sampleCount, buffer.size)) {}

void PassLayer::lay(uint32_t offset, bool add) {
  if (schedule_ == LayingSchedule::PASS_BY_PASS) {
    buffer_.position = offset;
    if (add) {
      buffer_.addPass(source_);
    } else {
      buffer_.subtractPass(source_);
    }
    return;
  }
  if (add) {
    plan_.recordAdd(offset);
  } else {
    plan_.recordSubtract(offset);
  }
  pendingWork_ += passWork_;
  if (schedule_ == LayingSchedule::BATCHES && pendingWork_ >= BATCH_WORK) applyRecorded();
}

void PassLayer::finish() {
  if (schedule_ != LayingSchedule::PASS_BY_PASS) applyRecorded();
}

void PassLayer::applyRecorded() {
  applyMixPlan(plan_, source_, buffer_, PlanMethod::CHEAPEST, checkpoint_);
  plan_.clear();
  pendingWork_ = 0;
}
