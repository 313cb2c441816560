// Adding many weighted offsets at once, as one circular convolution (the second of the exact
// adder's two ways, exact_adder.h).
//
// With f the source folded onto the cells (f[j] = the sum of the samples i with i modulo size
// equal to j) and c the weights by offset, cell k takes the sum over offsets o of
// c[o] * f[(k - o) modulo size]: the circular convolution of c and f. It is computed with
// number-theoretic transforms, so it is exact: the true integer sums are found (|sum| is at most
// the total weight times 32768 times the laps of the source around the cells), then taken modulo
// 2^32 and added to the cells, which gives every cell exactly as laying the source in from each
// offset in turn would.
//
// The transform length is a power of two: size itself when size is a power of two (the
// transform's own convolution is then already the circular one), else at least size +
// min(sampleCount, size) - 1, the length of the plain convolution, whose tail is folded back onto
// the start. One prime (about 2^31) is enough when the sums stay within +-1006632960; otherwise two
// primes whose results are joined by the Chinese remainder theorem give +-1.8 * 10^18, which a
// total weight of 65535 could pass only with a source more than 849 million times as long as the
// cells.
//
// Memory beyond the cells and the source: two arrays of 32-bit residues of the transform length,
// and with two primes one more 32-bit word per cell. The length is below 4 x size, so this is at
// most 9 times the cells' own memory; the transform is refused (and the adder takes the runs) when
// it would need more than 8 times, when the memory cannot be had, when the length would pass 2^26
// (as a rule, loops of 2^25 cells and more), or when the sums could leave the exact range. The
// transform plans add their tables and a block of up to 256 KiB for each thread, outside that
// allowance.
#ifndef LOOPMIX_CONVOLVE_CIRCULAR_CONVOLUTION_H_
#define LOOPMIX_CONVOLVE_CIRCULAR_CONVOLUTION_H_

#include <cstdint>

#include "convolve/checkpoint.h"
#include "convolve/offset_sum.h"
#include "platform/machine.h"

// How a convolution for these entries would be made, if it can be.
struct ConvolutionShape {
  bool possible = false;
  int log = 0;         // transform length 2^log
  int primeCount = 0;  // 1 or 2, judged by the largest sums the total weight could make
  uint64_t scratchBytes = 0;
};

ConvolutionShape convolutionShape(const WeightedOffset* entries, uint32_t entryCount,
                                  uint32_t sampleCount, uint32_t size);

// Roughly the work of a convolution of that shape with those vector units, in the units of
// runsCost (a cell addition).
uint64_t convolutionCost(const ConvolutionShape& shape, uint32_t sampleCount,
                         platform::VectorUnits vectors);

// Adds the job's sums into its cells by a convolution of the shape (convolutionShape of the job),
// and returns the primes it worked with: the shape's, or one where the source's fold shows that
// the sums stay within one prime's range after all. Returns 0, the cells untouched, when the
// transform cannot be used or its memory cannot be had. The work is shared out over the machine's
// threads; checkpoint is reached after every section of it.
int addByConvolution(const OffsetSum& sum, const ConvolutionShape& shape,
                     const platform::Machine& machine, Checkpoint* checkpoint = nullptr);

#endif  // LOOPMIX_CONVOLVE_CIRCULAR_CONVOLUTION_H_
