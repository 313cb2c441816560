#include "mix/apply_mix_plan.h"

#include "mix/circular_convolution.h"
#include "mix/mix_runs.h"

PlanMethod cheapestPlanMethod(const MixPlan& plan, uint32_t sampleCount, uint32_t size,
                              const KernelSettings& kernels) {
  ConvolutionShape shape = convolutionShape(plan.entries(), plan.entryCount(), sampleCount, size);
  if (!shape.possible) return PlanMethod::RUNS;
  return convolutionCost(shape, sampleCount, kernels) <
                 runsCost(plan.entryCount(), sampleCount, size)
             ? PlanMethod::CONVOLUTION
             : PlanMethod::RUNS;
}

void applyMixPlan(MixPlan& plan, const WaveSample& source, MixBuffer& buffer, PlanMethod method,
                  Checkpoint* checkpoint, const KernelSettings& kernels) {
  if (!plan.anyRecorded()) return;
  plan.merge(buffer.size);
  if (method == PlanMethod::CHEAPEST) {
    method = cheapestPlanMethod(plan, source.sampleCount, buffer.size, kernels);
  }
  if (method != PlanMethod::CONVOLUTION ||
      !mixByConvolution(plan.entries(), plan.entryCount(), source, buffer, kernels, checkpoint)) {
    mixByRuns(plan.entries(), plan.entryCount(), source, buffer, kernels, checkpoint);
  }
  uint64_t end = uint64_t{plan.lastOffset() % buffer.size} + source.sampleCount % buffer.size;
  buffer.position = static_cast<uint32_t>(end % buffer.size);
}
