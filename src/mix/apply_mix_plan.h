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
// 3. applyMixPlan lays the merged weights in by the cheaper of two exact ways:
//    - mixByRuns (mix_runs.h) adds weight times the source in contiguous runs of cells, modulo
//      2^32. A source longer than the loop is first folded onto it (every sample i added to place
//      i modulo size), which only regroups the same additions; the fold is then read twice over,
//      end to end (lapped_taps.h), so that place (k - offset) modulo size is simply place
//      k + size - offset of the doubled fold, and the offsets are added in order of their
//      weight's kind, which again only regroups them. A source of at least half the loop is
//      widened with zeros to a fold of one lap: a zero adds nothing.
//    - mixByConvolution (circular_convolution.h) finds every cell's sum at once as the circular
//      convolution of the weights with the folded source, by number-theoretic transforms: integer
//      arithmetic modulo primes, exact. convolutionShape admits it only when every true sum lies
//      within half the modulus (one prime, or two joined by the Chinese remainder theorem), so
//      each residue names its true integer, whose low 32 bits are the literal wrapping sum. Two
//      primes become one only where the Cauchy-Schwarz bound on every cell's sum, from the
//      weights' and the fold's exact sums of squares, already lies within one prime's half.
//      Otherwise, or without the memory for it, the runs do the work.
//    Every way may be shared out over threads: each task works on places (cells, places of the
//    fold, rows and columns of a transform) that no other task of its section touches, and the
//    additions modulo 2^32 and modulo the primes give the same values in any grouping.
// 4. position is set where the last recorded pass would have left it: (its offset + sampleCount)
//    modulo size.
//
// Memory beside the cells (4 bytes a cell) and the source (2 bytes a sample): the plan's 16 bytes
// a pass; the runs add 8 bytes a cell for the doubled fold; the transform adds at
// most 8 times the cells' memory, for a moment. Whatever extra memory cannot be had beyond the
// plan is done without, more slowly, never with an error.
#ifndef LOOPMIX_MIX_APPLY_MIX_PLAN_H_
#define LOOPMIX_MIX_APPLY_MIX_PLAN_H_

#include "mix/checkpoint.h"
#include "mix/kernel_settings.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "sample/wave_sample.h"

// How a merged plan is laid into the cells.
enum class PlanMethod {
  CHEAPEST,     // by estimated work
  RUNS,         // each offset's weight times the source, in contiguous runs
  CONVOLUTION,  // all offsets at once by transform; runs when the transform cannot be used
};

// The method that CHEAPEST picks for a merged plan, with those kernels.
PlanMethod cheapestPlanMethod(const MixPlan& plan, uint32_t sampleCount, uint32_t size,
                              const KernelSettings& kernels = {});

// Adds every recorded pass into the cells as addPass and subtractPass would, and leaves position
// where the last of them would have. An offset at or past size counts modulo size. The plan is
// merged (see MixPlan::merge); applying it again would add the same passes again. A long
// application reaches checkpoint now and then (checkpoint.h), the last time with all its work
// done; always on the calling thread, between the sections that it shares out over the threads of
// the kernel settings.
void applyMixPlan(MixPlan& plan, const WaveSample& source, MixBuffer& buffer,
                  PlanMethod method = PlanMethod::CHEAPEST, Checkpoint* checkpoint = nullptr,
                  const KernelSettings& kernels = {});

#endif  // LOOPMIX_MIX_APPLY_MIX_PLAN_H_
