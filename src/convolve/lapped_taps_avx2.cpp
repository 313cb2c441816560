// The lapped taps on eight lanes at once (avx2_target.h says how it is built and when it runs).
#include "convolve/lapped_taps.h"
#include "convolve/tile_lanes_avx2.h"
#include "platform/avx2_target.h"

#if LOOPMIX_AVX2_BUILT

#include <immintrin.h>

#include <algorithm>

namespace {

using tile_lanes::AVX2_TILE;
using tile_lanes::load;
constexpr uint32_t TILE_VECTORS = tile_lanes::AVX2_TILE_VECTORS;

LOOPMIX_AVX2_INLINE void addTapsToTile(uint32_t* cells, const uint32_t* lapped, const Taps& taps,
                                       uint32_t first, uint32_t end) {
  __m256i tile[TILE_VECTORS];
  for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] = load(cells + 8 * v);
  uint32_t t = first;
  // t carries on through the three loops, each capped by end, so a range may begin or stop inside
  // any kind. With plusEnd 3, minusEnd 5 and taps 4 to 9, this loop adds none, the next takes tap
  // 4 and the last takes 5 to 9.
  for (const uint32_t plusEnd = std::min(end, taps.plusEnd); t < plusEnd; ++t) {
    const uint32_t* values = lapped + taps.taps[t].start;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) {
      tile[v] = _mm256_add_epi32(tile[v], load(values + 8 * v));
    }
  }
  // A weight of UINT32_MAX is -1 modulo 2^32, so a subtraction stands in for the multiplication.
  for (const uint32_t minusEnd = std::min(end, taps.minusEnd); t < minusEnd; ++t) {
    const uint32_t* values = lapped + taps.taps[t].start;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) {
      tile[v] = _mm256_sub_epi32(tile[v], load(values + 8 * v));
    }
  }
  for (; t < end; ++t) {
    const uint32_t* values = lapped + taps.taps[t].start;
    const __m256i weight = _mm256_set1_epi32(static_cast<int>(taps.taps[t].weight));
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) {
      // Keeping the low 32 bits of each product is multiplication modulo 2^32, whatever the sign.
      tile[v] = _mm256_add_epi32(tile[v], _mm256_mullo_epi32(weight, load(values + 8 * v)));
    }
  }
  for (uint32_t v = 0; v < TILE_VECTORS; ++v) {
    // The store is unaligned because k may be any cell.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 8 * v), tile[v]);
  }
}

LOOPMIX_AVX2 uint32_t addAvx2Tiles(uint32_t* cells, uint32_t k, uint32_t kEnd,
                                   const uint32_t* lapped, const Taps& taps, uint32_t first,
                                   uint32_t end) {
  // From k = 5 to kEnd = 140, tiles start at 5 and 69 and 133 is returned; addLappedTaps finishes
  // the last 7 cells.
  for (; k + AVX2_TILE <= kEnd; k += AVX2_TILE) {
    addTapsToTile(cells + k, lapped + k, taps, first, end);
  }
  return k;
}

const LappedTapKernels AVX2_KERNELS = {AVX2_TILE, addAvx2Tiles};

}  // namespace

const LappedTapKernels* avx2LappedTapKernels() { return &AVX2_KERNELS; }

#else

// Null makes lappedTapKernels fall back to the portable table.
const LappedTapKernels* avx2LappedTapKernels() { return nullptr; }

#endif
