// The AVX2 tap kernels' tile (tile_lanes.h for the portable one): eight registers of eight cells,
// half the registers, the rest for the values on their way. Included by AVX2 files only.
#ifndef LOOPMIX_CONVOLVE_TILE_LANES_AVX2_H_
#define LOOPMIX_CONVOLVE_TILE_LANES_AVX2_H_

#include "platform/avx2_target.h"

#if LOOPMIX_AVX2_BUILT

#include <immintrin.h>

#include <cstdint>

namespace tile_lanes {

constexpr uint32_t AVX2_TILE_VECTORS = 8;
constexpr uint32_t AVX2_TILE = 8 * AVX2_TILE_VECTORS;

LOOPMIX_AVX2_INLINE __m256i load(const uint32_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

}  // namespace tile_lanes

#endif  // LOOPMIX_AVX2_BUILT

#endif  // LOOPMIX_CONVOLVE_TILE_LANES_AVX2_H_
