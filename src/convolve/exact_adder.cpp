#include "convolve/exact_adder.h"

#include "convolve/runs.h"

AddMethod cheapestMethod(const ConvolutionShape& shape, uint32_t entryCount, uint32_t sampleCount,
                         uint32_t size, platform::VectorUnits vectors) {
  if (!shape.possible) return AddMethod::RUNS;
  return convolutionCost(shape, sampleCount, vectors) < runsCost(entryCount, sampleCount, size)
             ? AddMethod::CONVOLUTION
             : AddMethod::RUNS;
}

AdditionPlan planAddition(const OffsetSum& sum, const platform::Machine& machine,
                          AddMethod wanted) {
  AdditionPlan plan{AddMethod::RUNS, {}};
  if (wanted == AddMethod::RUNS) return plan;
  plan.shape = convolutionShape(sum.entries, sum.entryCount, sum.sampleCount, sum.size);
  plan.method =
      wanted == AddMethod::CONVOLUTION
          ? AddMethod::CONVOLUTION
          : cheapestMethod(plan.shape, sum.entryCount, sum.sampleCount, sum.size, machine.vectors);
  return plan;
}

AdditionDone addOffsets(const OffsetSum& sum, const AdditionPlan& plan,
                        const platform::Machine& machine, Checkpoint* checkpoint) {
  if (plan.method == AddMethod::CONVOLUTION) {
    int primes = addByConvolution(sum, plan.shape, machine, checkpoint);
    if (primes != 0) return AdditionDone{AddMethod::CONVOLUTION, primes};
  }
  addByRuns(sum, machine, checkpoint);
  return AdditionDone{AddMethod::RUNS, 0};
}
