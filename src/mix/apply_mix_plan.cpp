/*
 * Reduces the recorded passes to net weights, hands these with the cells to the adder by the way
 * planAddition picks, and sets position last.
 */
#include "mix/apply_mix_plan.h"

AdditionDone applyMixPlan(MixPlan& plan, const WaveSample& source, MixBuffer& buffer,
                          const platform::Machine& machine, AddMethod method,
                          Checkpoint* checkpoint) {
  if (!plan.anyRecorded()) return AdditionDone{AddMethod::RUNS, 0};
  plan.merge(buffer.size);
  const OffsetSum sum{plan.entries(),
                      plan.entryCount(),
                      source.samples,
                      source.sampleCount,
                      reinterpret_cast<uint32_t*>(buffer.cells),
                      buffer.size,
                      source.foldOnto(buffer.size)};
  AdditionDone done = addOffsets(sum, planAddition(sum, machine, method), machine, checkpoint);
  // Two remainders below size can add up past 2^32, hence the 64 bits. Offset 2 and 3 samples in 4
  // cells end at 1.
  uint64_t end = uint64_t{plan.lastOffset() % buffer.size} + source.sampleCount % buffer.size;
  buffer.position = static_cast<uint32_t>(end % buffer.size);
  return done;
}
