// Laying many merged passes into the buffer at once, as one circular convolution (the second of
// the fast mix's two ways, apply_mix_plan.h).
//
// With f the source folded onto the buffer (f[j] = the sum of the samples i with i modulo size
// equal to j) and c the pass weights by offset, the mix adds to cell k the sum over offsets o of
// c[o] * f[(k - o) modulo size]: the circular convolution of c and f. It is computed with
// number-theoretic transforms, so it is exact: the true integer sums are found (|sum| is at most
// the total weight times 32768 times the laps of the source around the buffer), then taken modulo
// 2^32 and added to the cells, which gives every cell exactly as the literal passes would.
//
// The transform length is a power of two: size itself when size is a power of two (the
// transform's own convolution is then already the circular one), else at least size +
// min(sampleCount, size) - 1, the length of the plain convolution, whose tail is folded back onto
// the start. One prime (about 2^31) is enough when the sums stay within +-1006632960; otherwise two
// primes whose results are joined by the Chinese remainder theorem give +-1.8 * 10^18, which the
// mix stage's at most 65535 passes could pass only with a source more than 849 million times as
// long as the buffer.
//
// Memory beyond the cells and the source: two arrays of 32-bit residues of the transform length,
// and with two primes one more 32-bit word per cell. The length is below 4 x size, so this is at
// most 9 times the cells' own memory; the transform is refused (and the caller lays the passes in
// by runs) when it would need more than 8 times, when the memory cannot be had, when the length
// would pass 2^26 (as a rule, loops of 2^25 cells and more), or when the sums could leave the exact
// range. The transform plans add their tables and a block of up to 256 KiB for each thread
// (TransformPlan::scratchBytes), outside that allowance.
#ifndef LOOPMIX_MIX_CIRCULAR_CONVOLUTION_H_
#define LOOPMIX_MIX_CIRCULAR_CONVOLUTION_H_

#include <cstdint>

#include "mix/checkpoint.h"
#include "mix/kernel_settings.h"
#include "mix/mix_buffer.h"
#include "mix/mix_plan.h"
#include "sample/wave_sample.h"

// How a convolution for these passes would be made, if it can be.
struct ConvolutionShape {
  bool possible = false;
  int log = 0;         // transform length 2^log
  int primeCount = 0;  // 1 or 2
  uint64_t scratchBytes = 0;
};

ConvolutionShape convolutionShape(const WeightedOffset* entries, uint32_t entryCount,
                                  uint32_t sampleCount, uint32_t size);

// The primes mixByConvolution works with for these passes (merged), 0 where it cannot be used: the
// shape's, or one where the source's fold shows that the sums stay within one prime's range
// after all (the shape judges by the largest sums the total weight could make).
int convolutionPrimes(const WeightedOffset* entries, uint32_t entryCount, const WaveSample& source,
                      uint32_t size);

// Roughly the work of a convolution of that shape with those kernels, in the units of runsCost (a
// cell addition).
uint64_t convolutionCost(const ConvolutionShape& shape, uint32_t sampleCount,
                         const KernelSettings& kernels);

// Adds the passes (merged: offsets below size) into the cells. Returns false, the cells untouched,
// when the transform cannot be used for them; buffer.position is not touched. The work is shared
// out as the kernel settings allow; checkpoint is reached after every section of it (on the
// calling thread, while no other runs).
bool mixByConvolution(const WeightedOffset* entries, uint32_t entryCount, const WaveSample& source,
                      MixBuffer& buffer, const KernelSettings& kernels = {},
                      Checkpoint* checkpoint = nullptr);

#endif  // LOOPMIX_MIX_CIRCULAR_CONVOLUTION_H_
