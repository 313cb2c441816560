// Adding many weighted offsets at once, by convolution (the second of the exact adder's two ways,
// exact_adder.h).
//
// The weights are a kernel: c[m] is the weight at offset first + m (around the cells), for m below
// the kernel's span K (the shortest arc of the cells that holds every offset). The source's values
// f are its fold onto the cells when it is longer than they are (source_fold.h), else the source
// itself. Cell (first + t) modulo size then takes y[t], the sum over m of c[m] * f(t - m): a
// convolution, with f(j) either f[j modulo size] (around the circle of the cells, as the fold
// always is) or f[j] along a line, zero beside the source (a source no longer than the cells: there
// y has K + sampleCount - 1 places, laid around the cells from first on).
//
// It is computed with number-theoretic transforms over one prime p (about 2^31), which is exact:
// a residue stands for the one integer within +-(p-1)/2 that it is congruent to, which is the true
// sum when every sum lies in that range. Where a sum could pass it, the values are split into
// digits, f = d0 + d1 * 2^b + ... + top * 2^(jb) (each d below 2^b, the top one signed), chosen so
// that each digit's convolution stays in range; each digit's sums are added into the cells times
// their 2^(jb), modulo 2^32. The fold's values and the weights are taken modulo 2^32 themselves,
// which changes no cell. One digit is enough where the L1 bound (the weights of each sign times the
// values' extremes) or the Cauchy-Schwarz bound (the weights' and the values' sums of squares)
// keeps every sum in range.
//
// The convolution goes in blocks (overlap-save): a transform of length L = 2^log takes a window of
// L values of f, multiplies by the kernel's transform (made once) and gives L - K + 1 places of y.
// A line no longer than L - K + 1 is one block, and so is the whole circle when size is L itself.
// Short transforms of many blocks are shared out a block a task, each transformed on one thread;
// long ones a block at a time, each transform shared out. A kernel longer than the longest
// transform (2^27) is cut into groups, each convolved on its own.
//
// Memory beyond the cells and the source: the kernel's transform and the blocks' values (4 bytes a
// place of L, for each thread that takes blocks), and the fold (4 bytes a cell); at most 8 times
// the cells' memory, else the transform is not taken (the runs do the work). The transform plan
// adds its tables and a block of up to 256 KiB for each thread, outside that allowance.
#ifndef LOOPMIX_CONVOLVE_CIRCULAR_CONVOLUTION_H_
#define LOOPMIX_CONVOLVE_CIRCULAR_CONVOLUTION_H_

#include <cstdint>
#include <vector>

#include "convolve/checkpoint.h"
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
  double weightSquares = 0;  // the weights' squares summed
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
  uint32_t groups = 0;       // groups of the kernel, each groupSpan offsets long (1: all at once)
  uint32_t groupSpan = 0;
  uint64_t blocks = 0;        // blocks of a group
  uint64_t scratchBytes = 0;  // the fold, the kernel's transform and the blocks' values
  uint64_t cost = 0;          // roughly, in the units of runsCost (a cell addition)
};

// The cheapest shape for weights of that extent over sampleCount samples into size cells on that
// machine, with transforms up to 2^maxLog (tests take shorter ones, to reach every kind of block
// with few cells).
ConvolutionShape convolutionShape(const KernelExtent& kernel, uint32_t sampleCount, uint32_t size,
                                  const platform::Machine& machine, int maxLog = MAX_TRANSFORM_LOG);

// Every shape that the choice weighs (for tests, which run each).
std::vector<ConvolutionShape> everyConvolutionShape(const KernelExtent& kernel,
                                                    uint32_t sampleCount, uint32_t size,
                                                    const platform::Machine& machine,
                                                    int maxLog = MAX_TRANSFORM_LOG);

// Adds the job's sums into its cells by a convolution of the shape (convolutionShape of the job's
// kernelExtent), and returns the digits it worked with: the shape's, or fewer where the values
// turn out to allow them. Returns 0, the cells untouched, when the transform cannot be used or its
// memory cannot be had. The work is shared out over the machine's threads; checkpoint is reached
// after every section of it, the first time once the first share of the work is done (the blocks'
// memory brought in, the source folded and the kernel transformed count as work).
int addByConvolution(const OffsetSum& sum, const ConvolutionShape& shape,
                     const platform::Machine& machine, Checkpoint* checkpoint = nullptr);

#endif  // LOOPMIX_CONVOLVE_CIRCULAR_CONVOLUTION_H_
