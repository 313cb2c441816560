/*
 * Settles how a job is added before touching a cell, then carries that out. planAddition works out
 * the transform's shape and picks a way; addOffsets hands that same shape to the transform, so a
 * plan belongs to the sum it was made from. The runs stand behind both steps.
 */
#include "convolve/exact_adder.h"

#include "convolve/runs.h"

AddMethod cheapestMethod(const ConvolutionShape& shape, uint32_t entryCount, uint32_t sampleCount,
                         uint32_t size) {
  if (!shape.possible) return AddMethod::RUNS;
  // A tie in cost goes to the runs.
  return shape.cost < runsCost(entryCount, sampleCount, size) ? AddMethod::CONVOLUTION
                                                              : AddMethod::RUNS;
}

AdditionPlan planAddition(const OffsetSum& sum, const platform::Machine& machine,
                          AddMethod wanted) {
  AdditionPlan plan{AddMethod::RUNS, {}};
  if (wanted == AddMethod::RUNS) return plan;
  plan.shape =
      convolutionShape(kernelExtent(sum.entries, sum.entryCount, sum.size), sum.sampleCount,
                       sum.size, machine, MAX_TRANSFORM_LOG, MemoryBound::JOB,
                       foldGiven(sum) ? SourceValues::FOLD : SourceValues::SAMPLES);
  // A transform asked for by name stays in the plan even where its shape is not possible.
  plan.method = wanted == AddMethod::CONVOLUTION
                    ? AddMethod::CONVOLUTION
                    : cheapestMethod(plan.shape, sum.entryCount, sum.sampleCount, sum.size);
  return plan;
}

AdditionDone addOffsets(const OffsetSum& sum, const AdditionPlan& plan,
                        const platform::Machine& machine, Checkpoint* checkpoint) {
  if (plan.method == AddMethod::CONVOLUTION) {
    int digits = addByConvolution(sum, plan.shape, machine, checkpoint);
    // With 0 digits the runs add the whole job, so the cells must still hold their starting values
    // here.
    if (digits != 0) return AdditionDone{AddMethod::CONVOLUTION, digits};
  }
  addByRuns(sum, machine, checkpoint);
  return AdditionDone{AddMethod::RUNS, 0};
}
