/*
 * Adds many weighted runs of 16-bit samples to one stretch of 32-bit cells, modulo 2^32.
 * addSampleTaps takes the taps in rounds, and each round passes over all the cells: first in the
 * chosen kernels' tiles, then in portable tiles, then cell by cell. The taps must come grouped by
 * weight, +1 before plusEnd, -1 from there to minusEnd, any other after, because the tiles don't
 * read the weight in the first two groups.
 */
#include "convolve/sample_taps.h"

#include "convolve/tile_lanes.h"

#include <algorithm>
#include <cstring>

namespace {

using tile_lanes::Lanes;
using tile_lanes::LANES;
using tile_lanes::loadLanes;
using tile_lanes::PORTABLE_TILE;
using tile_lanes::TAP_ROUND;
using tile_lanes::TILE_VECTORS;
typedef int32_t SignedLanes __attribute__((vector_size(16)));
typedef int16_t Samples __attribute__((vector_size(8)));

// Four samples widened with their sign.
Lanes loadSamples(const int16_t* at) {
  Samples samples;
  std::memcpy(&samples, at, sizeof(samples));
  // The widening is signed, the result unsigned, so that sums and products wrap: -1 becomes
  // 0xFFFFFFFF.
  return reinterpret_cast<Lanes>(__builtin_convertvector(samples, SignedLanes));
}

// cells[0..TILE) += the taps' values from at on, for the taps first below end.
void addTapsToTile(uint32_t* cells, uint32_t at, const SampleTaps& taps, uint32_t first,
                   uint32_t end) {
  Lanes tile[TILE_VECTORS];
  for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] = loadLanes(cells + v * LANES);
  uint32_t t = first;
  // A round may start or end inside any group, so t runs on through the three loops: with plusEnd
  // 10 and minusEnd 14, taps 8 to 15 give two additions, four subtractions and two products.
  for (const uint32_t plusEnd = std::min(end, taps.plusEnd); t < plusEnd; ++t) {
    const int16_t* values = taps.taps[t].values + at;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] += loadSamples(values + v * LANES);
  }
  for (const uint32_t minusEnd = std::min(end, taps.minusEnd); t < minusEnd; ++t) {
    const int16_t* values = taps.taps[t].values + at;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] -= loadSamples(values + v * LANES);
  }
  for (; t < end; ++t) {
    const int16_t* values = taps.taps[t].values + at;
    const uint32_t weight = taps.taps[t].weight;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) {
      tile[v] += weight * loadSamples(values + v * LANES);
    }
  }
  std::memcpy(cells, tile, sizeof(tile));
}

// What is left after the whole tiles, a cell at a time.
void addTapsToCells(uint32_t* cells, uint32_t k, uint32_t kEnd, const SampleTaps& taps,
                    uint32_t first, uint32_t end) {
  for (uint32_t t = first; t < end; ++t) {
    const int16_t* values = taps.taps[t].values;
    const uint32_t weight = taps.taps[t].weight;
    // One product serves every group here: weight 0xFFFFFFFF times 5 wraps to -5.
    for (uint32_t i = k; i < kEnd; ++i) cells[i] += weight * static_cast<uint32_t>(values[i]);
  }
}

uint32_t addPortableTiles(uint32_t* cells, uint32_t k, uint32_t kEnd, const SampleTaps& taps,
                          uint32_t first, uint32_t end) {
  for (; k + PORTABLE_TILE <= kEnd; k += PORTABLE_TILE) {
    addTapsToTile(cells + k, k, taps, first, end);
  }
  return k;
}

const SampleTapKernels PORTABLE_KERNELS = {PORTABLE_TILE, addPortableTiles};

}  // namespace

const SampleTapKernels& portableSampleTapKernels() { return PORTABLE_KERNELS; }

const SampleTapKernels& sampleTapKernels(platform::VectorUnits vectors) {
  const SampleTapKernels* avx2 = avx2SampleTapKernels();
  return vectors.avx2 && avx2 != nullptr ? *avx2 : PORTABLE_KERNELS;
}

void addSampleTaps(uint32_t* cells, uint32_t count, const SampleTaps& taps,
                   const SampleTapKernels& kernels) {
  for (uint32_t from = 0; from < taps.count; from += TAP_ROUND) {
    const uint32_t to = std::min(taps.count, from + TAP_ROUND);
    // Each step returns the first cell it left undone, where the next takes over.
    uint32_t at = kernels.addTiles(cells, 0, count, taps, from, to);
    at = addPortableTiles(cells, at, count, taps, from, to);
    if (at < count) addTapsToCells(cells, at, count, taps, from, to);
  }
}
