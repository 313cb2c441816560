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

#include "convolve/checkpoint.h"
#include "convolve/convolution_shape.h"
#include "convolve/offset_sum.h"
#include "platform/machine.h"

// Adds the job's sums into its cells by a convolution of the shape (convolutionShape of the job's
// kernelExtent), and returns the digits it worked with: the shape's, or fewer where the values
// turn out to allow them. Returns 0, the cells untouched, when the transform cannot be used or its
// memory cannot be had. The work is shared out over the machine's threads; checkpoint is reached
// after every section of it, the first time once the first share of the work is done (the blocks'
// memory brought in, the source folded and the kernel transformed count as work).
int addByConvolution(const OffsetSum& sum, const ConvolutionShape& shape,
                     const platform::Machine& machine, Checkpoint* checkpoint = nullptr);

#endif  // LOOPMIX_CONVOLVE_CIRCULAR_CONVOLUTION_H_
