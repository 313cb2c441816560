// The inner loop of the runs over a source longer than the loop: the fold of the source onto the
// loop, laid out twice over (lapped[i] = fold[i modulo size] for i below 2 * size), turns the
// circle into a line. The cells from k on take an offset's values from lapped + size - offset + k
// on, with no wrap to look for, and a tile of cells is held in vector registers while every offset
// of a group is added to it: the cells are loaded and stored once a group instead of once an
// offset, and the offsets' values stream from the cache.
#ifndef LOOPMIX_CONVOLVE_LAPPED_TAPS_H_
#define LOOPMIX_CONVOLVE_LAPPED_TAPS_H_

#include <cstdint>
#include <memory>

#include "convolve/offset_sum.h"
#include "platform/machine.h"

// One entry in the lapped form: its values start at lapped + start.
struct Tap {
  uint32_t start;  // size - offset
  uint32_t weight;
};

// The entries as taps, ordered by their weight's kind, the +1s, then the -1s, then the rest, so
// that each kind has a plain loop. The sum over the cells is the same in any order: the additions
// wrap modulo 2^32.
struct Taps {
  Taps(const WeightedOffset* entries, uint32_t entryCount, uint32_t size);

  std::unique_ptr<Tap[]> taps;
  uint32_t count;
  uint32_t plusEnd = 0;   // taps below this have weight +1
  uint32_t minusEnd = 0;  // and from there below this -1
};

// The kernels that add taps to whole tiles of cells, tile cells at a time held in vector
// registers: addTiles adds the taps first below end to cells[k..) tile by tile while a whole tile
// fits below kEnd, and returns where the tiles end. Every kernel gives the same cells.
struct LappedTapKernels {
  uint32_t tile;
  uint32_t (*addTiles)(uint32_t* cells, uint32_t k, uint32_t kEnd, const uint32_t* lapped,
                       const Taps& taps, uint32_t first, uint32_t end);
};

// Tiles of 32 cells in the compilers' vector types, which every processor's registers hold (SSE2,
// NEON).
const LappedTapKernels& portableLappedTapKernels();

// Tiles of 64 cells in AVX2 registers; null where they are not built in (processors other than
// x86-64).
const LappedTapKernels* avx2LappedTapKernels();

// The fastest kernels that the vector units allow.
const LappedTapKernels& lappedTapKernels(platform::VectorUnits vectors);

// cells[k..kEnd) += the values of the taps first below end, modulo 2^32: the whole tiles by
// kernels, then the portable tiles and the last cells one by one.
void addLappedTaps(uint32_t* cells, uint32_t k, uint32_t kEnd, const uint32_t* lapped,
                   const Taps& taps, uint32_t first, uint32_t end, const LappedTapKernels& kernels);

#endif  // LOOPMIX_CONVOLVE_LAPPED_TAPS_H_
