// The lapped taps on eight lanes at once. Built for every x86-64 processor, run only on those
// that have AVX2 (processorHasAvx2()).
#include "mix/lapped_taps.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <algorithm>

#define LOOPMIX_AVX2 __attribute__((target("avx2")))
#define LOOPMIX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

// Eight registers of eight cells: half the registers, the rest for the values on their way.
constexpr uint32_t TILE_VECTORS = 8;
constexpr uint32_t TILE = 8 * TILE_VECTORS;

LOOPMIX_AVX2_INLINE __m256i load(const uint32_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

LOOPMIX_AVX2_INLINE void addTapsToTile(uint32_t* cells, const uint32_t* lapped, const Taps& taps,
                                       uint32_t first, uint32_t end) {
  __m256i tile[TILE_VECTORS];
  for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] = load(cells + 8 * v);
  uint32_t t = first;
  for (const uint32_t plusEnd = std::min(end, taps.plusEnd); t < plusEnd; ++t) {
    const uint32_t* values = lapped + taps.taps[t].start;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) {
      tile[v] = _mm256_add_epi32(tile[v], load(values + 8 * v));
    }
  }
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
      tile[v] = _mm256_add_epi32(tile[v], _mm256_mullo_epi32(weight, load(values + 8 * v)));
    }
  }
  for (uint32_t v = 0; v < TILE_VECTORS; ++v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 8 * v), tile[v]);
  }
}

}  // namespace

LOOPMIX_AVX2 uint32_t addLappedTapsAvx2(uint32_t* cells, uint32_t k, uint32_t kEnd,
                                        const uint32_t* lapped, const Taps& taps, uint32_t first,
                                        uint32_t end) {
  for (; k + TILE <= kEnd; k += TILE) addTapsToTile(cells + k, lapped + k, taps, first, end);
  return k;
}

#else

uint32_t addLappedTapsAvx2(uint32_t*, uint32_t k, uint32_t, const uint32_t*, const Taps&, uint32_t,
                           uint32_t) {
  return k;  // no such kernel here: the portable one does it all
}

#endif
