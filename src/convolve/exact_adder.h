// The exact adder: a library on plain arrays that lays a source of 16-bit samples into circular
// 32-bit cells from many weighted offsets at once (offset_sum.h says what it computes), far faster
// than laying the source in from each offset in turn, and with every cell bit for bit the same. It
// knows nothing of who calls it: it takes the arrays, a checkpoint to reach between its steps and
// the machine it may use (platform/machine.h), and says what each of its ways costs.
//
// Why it is exact, step by step:
// 1. Each cell's result is its start plus one sum of weight times sample terms, modulo 2^32.
//    Addition modulo 2^32 is associative and commutative, so neither the order of the entries nor
//    the grouping of their additions changes a cell.
// 2. planAddition picks the cheaper of two ways by their costs (cheapestMethod), once a job:
//    - addByRuns (runs.h) adds weight times the source in contiguous runs of cells, modulo 2^32.
//      A source longer than the cells is first folded onto them (every sample i added to place
//      i modulo size), which only regroups the same additions; the fold is then read twice over,
//      end to end (lapped_taps.h), so that place (k - offset) modulo size is simply place
//      k + size - offset of the doubled fold, and the offsets are added in order of their
//      weight's kind, which again only regroups them. A source of at least half the cells is
//      widened with zeros to a fold of one lap: a zero adds nothing.
//    - addByConvolution (circular_convolution.h) finds every cell's sum as a convolution of the
//      weights (laid out from the first offset of the shortest arc that holds them) with the
//      source or its fold, by number-theoretic transforms: integer arithmetic modulo a prime,
//      exact. A residue names the one integer within half the prime that it is congruent to,
//      which is the true sum when every sum lies in that range; where the sums could leave it,
//      the values are split into digits (value = d0 + d1 * 2^b + ...) whose convolutions each
//      stay in range, and each is added times its power of two, modulo 2^32, which is the
//      value's convolution again (the convolution is linear). The range is judged from the
//      weights of each sign against the values' extremes, or by Cauchy and Schwarz from their
//      sums of squares; the fold's values and the weights are taken modulo 2^32, which changes
//      no cell. The transform is taken in blocks (overlap-save): each window of values gives the
//      places of the convolution that lie wholly within it, and each place is added into its
//      cell by exactly one block.
//      Without the memory for it, the runs do the work.
// 3. Every way may be shared out over threads: each task works on places (cells, places of the
//    fold, rows and columns of a transform) that no other task of its section touches, and the
//    additions modulo 2^32 and modulo the prime give the same values in any grouping.
// 4. Every kernel (portable, SSE2/NEON through the compilers' vector types, AVX2) computes the same
//    integer operations on the same places; the machine's vector units only pick which runs.
//
// Memory beside the cells (4 bytes a cell) and the source (2 bytes a sample): the runs add 8 bytes
// a cell for the doubled fold; the transform adds at most 8 times the cells' memory (usually far
// less: blocks of its own length, beside the fold), for a moment.
// Whatever extra memory cannot be had is done without, more slowly, never with an error.
#ifndef LOOPMIX_CONVOLVE_EXACT_ADDER_H_
#define LOOPMIX_CONVOLVE_EXACT_ADDER_H_

#include <cstdint>

#include "convolve/checkpoint.h"
#include "convolve/circular_convolution.h"
#include "convolve/offset_sum.h"
#include "platform/machine.h"

enum class AddMethod {
  CHEAPEST,     // by estimated work
  RUNS,         // each offset's weight times the source, in contiguous runs
  CONVOLUTION,  // all offsets at once by transform; runs when the transform cannot be used
};

// The way for entryCount entries whose convolution would have that shape: CONVOLUTION where it is
// possible and costs less than the runs, else RUNS.
AddMethod cheapestMethod(const ConvolutionShape& shape, uint32_t entryCount, uint32_t sampleCount,
                         uint32_t size);

// How one job is to be done, decided once.
struct AdditionPlan {
  AddMethod method;  // RUNS or CONVOLUTION
  ConvolutionShape shape;
};

// The plan for a job: wanted (CHEAPEST: cheapestMethod's pick), its shape worked out once.
AdditionPlan planAddition(const OffsetSum& sum, const platform::Machine& machine,
                          AddMethod wanted = AddMethod::CHEAPEST);

// What a job was done with: RUNS, or CONVOLUTION with the digits its values were split into.
struct AdditionDone {
  AddMethod method;
  int digits;
};

// Adds the job's sums into its cells by the plan, the transform giving way to the runs where its
// memory cannot be had. A long job reaches checkpoint now and then, the last time with all its
// work done; always on the calling thread, between the sections that it shares out over the
// machine's threads.
AdditionDone addOffsets(const OffsetSum& sum, const AdditionPlan& plan,
                        const platform::Machine& machine, Checkpoint* checkpoint = nullptr);

#endif  // LOOPMIX_CONVOLVE_EXACT_ADDER_H_
