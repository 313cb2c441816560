#include "convolve/lapped_taps.h"

#include "convolve/tile_lanes.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t kindOf(uint32_t weight) { return weight == 1 ? 0 : weight == UINT32_MAX ? 1 : 2; }

using tile_lanes::Lanes;
using tile_lanes::LANES;
using tile_lanes::loadLanes;
using tile_lanes::PORTABLE_TILE;
using tile_lanes::TAP_ROUND;
using tile_lanes::TILE_VECTORS;

// cells[0..TILE) += the taps' values from lapped on, for the taps first below end.
void addTapsToTile(uint32_t* cells, const uint32_t* lapped, const Taps& taps, uint32_t first,
                   uint32_t end) {
  Lanes tile[TILE_VECTORS];
  for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] = loadLanes(cells + v * LANES);
  uint32_t t = first;
  for (const uint32_t plusEnd = std::min(end, taps.plusEnd); t < plusEnd; ++t) {
    const uint32_t* values = lapped + taps.taps[t].start;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] += loadLanes(values + v * LANES);
  }
  for (const uint32_t minusEnd = std::min(end, taps.minusEnd); t < minusEnd; ++t) {
    const uint32_t* values = lapped + taps.taps[t].start;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] -= loadLanes(values + v * LANES);
  }
  for (; t < end; ++t) {
    const uint32_t* values = lapped + taps.taps[t].start;
    const uint32_t weight = taps.taps[t].weight;
    for (uint32_t v = 0; v < TILE_VECTORS; ++v) tile[v] += weight * loadLanes(values + v * LANES);
  }
  std::memcpy(cells, tile, sizeof(tile));
}

// What is left after the whole tiles, a cell at a time.
void addTapsToCells(uint32_t* cells, uint32_t width, const uint32_t* lapped, const Taps& taps,
                    uint32_t first, uint32_t end) {
  for (uint32_t t = first; t < end; ++t) {
    const uint32_t* values = lapped + taps.taps[t].start;
    const uint32_t weight = taps.taps[t].weight;
    for (uint32_t i = 0; i < width; ++i) cells[i] += weight * values[i];
  }
}

uint32_t addPortableTiles(uint32_t* cells, uint32_t k, uint32_t kEnd, const uint32_t* lapped,
                          const Taps& taps, uint32_t first, uint32_t end) {
  for (; k + PORTABLE_TILE <= kEnd; k += PORTABLE_TILE) {
    addTapsToTile(cells + k, lapped + k, taps, first, end);
  }
  return k;
}

const LappedTapKernels PORTABLE_KERNELS = {PORTABLE_TILE, addPortableTiles};

}  // namespace

Taps::Taps(const WeightedOffset* entries, uint32_t entryCount, uint32_t size)
    : taps(new Tap[entryCount]), count(entryCount) {
  uint32_t at = 0;
  for (uint32_t kind = 0; kind < 3; ++kind) {
    for (uint32_t e = 0; e < entryCount; ++e) {
      uint32_t weight = static_cast<uint32_t>(entries[e].weight);
      if (kindOf(weight) == kind) taps[at++] = Tap{size - entries[e].offset, weight};
    }
    if (kind == 0) plusEnd = at;
    if (kind == 1) minusEnd = at;
  }
}

const LappedTapKernels& portableLappedTapKernels() { return PORTABLE_KERNELS; }

const LappedTapKernels& lappedTapKernels(platform::VectorUnits vectors) {
  const LappedTapKernels* avx2 = avx2LappedTapKernels();
  return vectors.avx2 && avx2 != nullptr ? *avx2 : PORTABLE_KERNELS;
}

void addLappedTaps(uint32_t* cells, uint32_t k, uint32_t kEnd, const uint32_t* lapped,
                   const Taps& taps, uint32_t first, uint32_t end,
                   const LappedTapKernels& kernels) {
  // A few taps at a time over all the tiles: each tap's values then come as one straight stream
  // that the processor fetches ahead, where a tile over all the taps would wait on as many
  // streams as there are taps once the lapped fold is larger than the cache. The cells stay in
  // the cache between the rounds.
  for (uint32_t from = first; from < end; from += TAP_ROUND) {
    const uint32_t to = std::min(end, from + TAP_ROUND);
    uint32_t at = kernels.addTiles(cells, k, kEnd, lapped, taps, from, to);
    at = addPortableTiles(cells, at, kEnd, lapped, taps, from, to);
    if (at < kEnd) addTapsToCells(cells + at, kEnd - at, lapped + at, taps, from, to);
  }
}
