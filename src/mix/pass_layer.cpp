#include "mix/pass_layer.h"

#include <algorithm>

#include "mix/apply_mix_plan.h"
#include "mix/circular_convolution.h"
#include "mix/mix_runs.h"

LayingSchedule chooseSchedule(bool literalPasses, uint32_t passes, uint32_t sampleCount,
                              uint32_t size, const KernelSettings& kernels) {
  if (literalPasses) return LayingSchedule::PASS_BY_PASS;
  // Judged before the offsets are known: every pass at one offset makes the largest sums.
  WeightedOffset worst{0, passes};
  ConvolutionShape shape = convolutionShape(&worst, 1, sampleCount, size);
  uint32_t offsets = std::min(passes, size);
  bool transformCheaper = shape.possible && convolutionCost(shape, sampleCount, kernels) <
                                                runsCost(offsets, sampleCount, size);
  return transformCheaper ? LayingSchedule::AT_ONCE : LayingSchedule::BATCHES;
}

PassLayer::PassLayer(LayingSchedule schedule, uint32_t passes, const WaveSample& source,
                     MixBuffer& buffer, Checkpoint* progress, const KernelSettings& kernels)
    : schedule_(schedule),
      passes_(passes),
      source_(source),
      buffer_(buffer),
      progress_(progress),
      kernels_(kernels),
      plan_(schedule == LayingSchedule::PASS_BY_PASS ? 1 : passes),
      passWork_(std::min(source.sampleCount, buffer.size)) {}

void PassLayer::lay(uint32_t offset, bool add) {
  ++recorded_;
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
  // The plan's own steps, counted out over the passes it holds.
  class PassesLaid final : public Checkpoint {
   public:
    explicit PassesLaid(const PassLayer& layer) : layer_(layer) {}
    void reached(uint64_t done, uint64_t total) override {
      uint64_t pending = layer_.recorded_ - layer_.laid_;
      uint64_t laid = layer_.laid_ + (total == 0 ? pending : pending * done / total);
      reachCheckpoint(layer_.progress_, laid, layer_.passes_);
    }

   private:
    const PassLayer& layer_;
  };
  PassesLaid passesLaid(*this);
  applyMixPlan(plan_, source_, buffer_, PlanMethod::CHEAPEST, &passesLaid, kernels_);
  plan_.clear();
  pendingWork_ = 0;
  laid_ = recorded_;
  reachCheckpoint(progress_, laid_, passes_);
}
