// The fast mix: a recorded MixPlan laid into the buffer, leaving every cell, bit for bit, and the
// position as the literal passes in the order they were recorded would leave them.
//
// Why this equals the literal passes, step by step in the order of the calls:
// 1. MixPlan::recordAdd / recordSubtract keep each pass as its offset and a weight of +1 or -1.
//    A literal pass adds (or subtracts) sample i to cell (offset + i) modulo size, modulo 2^32.
//    Addition modulo 2^32 is associative and commutative, so neither the order of the passes nor
//    the grouping of their additions changes a cell: each ends as its start plus one sum.
// 2. MixPlan::merge takes every offset modulo size (an offset of o + size touches the cells that o
//    does, in the same order) and adds up the weights of equal offsets: w passes at one offset add
//    w times the same values, and opposite signs cancel. Only a net weight per offset is left.
// 3. The exact adder (convolve/exact_adder.h, which says why each of its ways is exact) lays the
//    merged weights into the cells, which are the buffer's signed cells as their unsigned
//    counterparts: the same bits, whose arithmetic wraps modulo 2^32 as the mix requires.
// 4. position is set where the last recorded pass would have left it: (its offset + sampleCount)
//    modulo size.
//
// Memory beside the cells and the source: the plan's 16 bytes a pass, and what the adder takes
// for a moment (exact_adder.h), which it does without, more slowly, when it cannot be had.
#ifndef LOOPMIX_MIX_APPLY_MIX_PLAN_H_
#define LOOPMIX_MIX_APPLY_MIX_PLAN_H_

#include "convolve/checkpoint.h"
#include "convolve/exact_adder.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "platform/machine.h"
#include "sample/wave_sample.h"

// Adds every recorded pass into the cells as addPass and subtractPass would, and leaves position
// where the last of them would have. An offset at or past size counts modulo size. The plan is
// merged (see MixPlan::merge); applying it again would add the same passes again. A long
// application reaches checkpoint now and then (checkpoint.h), the last time with all its work
// done; always on the calling thread, between the sections that it shares out over the machine's
// threads. Returns how the adder did it (nothing recorded: RUNS, with nothing to do).
AdditionDone applyMixPlan(MixPlan& plan, const WaveSample& source, MixBuffer& buffer,
                          const platform::Machine& machine = {},
                          AddMethod method = AddMethod::CHEAPEST, Checkpoint* checkpoint = nullptr);

#endif  // LOOPMIX_MIX_APPLY_MIX_PLAN_H_
