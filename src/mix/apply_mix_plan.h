// Laying a recorded MixPlan into the buffer: the same cells, bit for bit, as the literal passes
// in the order they were recorded, by the cheaper of two exact ways.
//
// Memory beside the cells (4 bytes a cell) and the source (2 bytes a sample): the plan's 16 bytes
// a pass; the runs add 4 bytes a cell to fold a source longer than the loop; the transform adds at
// most 8 times the cells' memory, for a moment (circular_convolution.h). Whatever extra memory
// cannot be had beyond the plan is done without, more slowly, never with an error.
#ifndef LOOPMIX_MIX_APPLY_MIX_PLAN_H_
#define LOOPMIX_MIX_APPLY_MIX_PLAN_H_

#include "mix/checkpoint.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "sample/wave_sample.h"

enum class MixMethod {
  cheapest,     // by estimated work
  runs,         // each offset's weight times the source, in contiguous runs
  convolution,  // all offsets at once by transform; runs when the transform cannot be used
};

// The method that cheapest picks for a merged plan.
MixMethod cheapestMixMethod(const MixPlan& plan, uint32_t sampleCount, uint32_t size);

// Adds every recorded pass into the cells as addPass and subtractPass would, and leaves position
// where the last of them would have: (its offset + sampleCount) modulo size. An offset at or past
// size counts modulo size. The plan is merged (see MixPlan::merge); applying it again would add
// the same passes again. A long application reaches checkpoint now and then (checkpoint.h).
void applyMixPlan(MixPlan& plan, const WaveSample& source, MixBuffer& buffer,
                  MixMethod method = MixMethod::cheapest, Checkpoint checkpoint = nullptr);

#endif  // LOOPMIX_MIX_APPLY_MIX_PLAN_H_
