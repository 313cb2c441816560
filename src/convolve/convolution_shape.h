// The shape of a convolution (circular_convolution.h says how it is made): the transforms' length,
// the values' digits, the window's way (around the circle of the cells or along a line), the blocks
// a task or each transform shared out, and the kernel in groups; chosen once a job as the one of
// least cost, and compared with the runs' cost by the adder (exact_adder.h). Costs are in cell
// additions (runsCost's unit), the memory brought in and the threads' sections counted with them.
#ifndef LOOPMIX_CONVOLVE_CONVOLUTION_SHAPE_H_
#define LOOPMIX_CONVOLVE_CONVOLUTION_SHAPE_H_

#include <cstdint>
#include <vector>

#include "convolve/offset_sum.h"
#include "platform/machine.h"

// The longest transform: the prime's largest power of two.
inline constexpr int MAX_TRANSFORM_LOG = 27;

// What the convolution needs to know of the weights.
struct KernelExtent {
  uint32_t first = 0;        // the kernel's first offset
  uint32_t span = 0;         // from it to the last one, around the circle, plus one
  uint64_t positive = 0;     // the positive weights summed (each taken modulo 2^32, signed)
  uint64_t negative = 0;     // the negative weights' magnitudes summed
  double weightSquares = 0;  // the squares of the weights at each offset summed (or a bound)
  uint32_t entryCount = 0;
};

// The weights' extent on size cells: offsets in rising order (as a merged plan holds them) are
// taken as the shortest arc of the circle that holds them all; others from the least to the
// largest.
KernelExtent kernelExtent(const WeightedOffset* entries, uint32_t entryCount, uint32_t size);

// How the values are taken: around the circle of the cells, or as a line.
enum class ConvolutionMode { CIRCLE, LINE };

// How a convolution for a job would be made, if it can be.
struct ConvolutionShape {
  bool possible = false;
  int log = 0;     // transform length 2^log
  int digits = 0;  // as the weights and the largest values the source could give need
  ConvolutionMode mode = ConvolutionMode::CIRCLE;
  bool blocksApart = false;  // a block a task, each on one thread; else each transform shared out
  // A source longer than the cells folded window by window as the blocks take them, where the
  // windows hold no more than twice the cells' values: no fold of all the cells is kept.
  bool foldsWindows = false;
  uint32_t groups = 0;  // groups of the kernel, each groupSpan offsets long (1: all at once)
  uint32_t groupSpan = 0;
  uint64_t blocks = 0;        // blocks of a group
  uint64_t scratchBytes = 0;  // the fold or the windows, the kernel's transform, the blocks' values
  uint64_t cost = 0;          // roughly, in the units of runsCost (a cell addition)
};

// How much memory a shape may take beside the cells and the source.
enum class MemoryBound {
  // What the job's own kernel allows (convolutionAllowance): a convolution never makes a run need
  // more memory than the simpler ways to the same cells would.
  JOB,
  // Only the cells' own memory times eight, for a choice made before the offsets are known, which
  // may yet turn out to need far less than the worst of them.
  CELLS,
};

// How the source's values come: as its samples, or folded onto the cells already (offset_sum.h),
// which leaves no fold to make and no window to fold.
enum class SourceValues { SAMPLES, FOLD };

// The memory a convolution of weights of that extent over sampleCount samples into size cells
// may take beside them, in bytes: the more of what one transform of the whole plain convolution
// would take (two arrays of its length, the loop's own where that is a power of two, else the
// loop and the shorter of it and the source, and a word a cell; only where that length is at
// most 2^26) and what the runs take (runsScratchBytes) with the cells that the kernel's sums never
// reach, whose pages are never brought in; at most eight times the cells' memory.
uint64_t convolutionAllowance(const KernelExtent& kernel, uint32_t sampleCount, uint32_t size);

// The cheapest shape for weights of that extent over sampleCount samples into size cells on that
// machine, with transforms up to 2^maxLog (tests take shorter ones, to reach every kind of block
// with few cells), within bound's memory.
ConvolutionShape convolutionShape(const KernelExtent& kernel, uint32_t sampleCount, uint32_t size,
                                  const platform::Machine& machine, int maxLog = MAX_TRANSFORM_LOG,
                                  MemoryBound bound = MemoryBound::JOB,
                                  SourceValues values = SourceValues::SAMPLES);

// Every shape that the choice weighs (for tests, which run each).
std::vector<ConvolutionShape> everyConvolutionShape(const KernelExtent& kernel,
                                                    uint32_t sampleCount, uint32_t size,
                                                    const platform::Machine& machine,
                                                    int maxLog = MAX_TRANSFORM_LOG,
                                                    MemoryBound bound = MemoryBound::JOB,
                                                    SourceValues values = SourceValues::SAMPLES);

#endif  // LOOPMIX_CONVOLVE_CONVOLUTION_SHAPE_H_
