// The inner loop of the runs over a source no longer than the loop (runs.cpp): a piece of the
// cells takes the entries whose values cover all of it as taps, each reading the 16-bit samples
// straight from its own first value for the piece, widened with their sign. A tile of cells is
// held in vector registers while a few taps at a time are added to it, so that the cells are
// loaded and stored once for those taps, and each tap's values come as one straight stream.
#ifndef LOOPMIX_CONVOLVE_SAMPLE_TAPS_H_
#define LOOPMIX_CONVOLVE_SAMPLE_TAPS_H_

#include <cstdint>

#include "platform/machine.h"

// One entry for one piece: the piece's cell i takes weight times values[i].
struct SampleTap {
  const int16_t* values;
  uint32_t weight;
};

// Taps ordered by their weight's kind, the +1s, then the -1s, then the rest, so that each kind
// has a plain loop: the sum over the cells is the same in any order, the additions wrapping
// modulo 2^32.
struct SampleTaps {
  const SampleTap* taps;
  uint32_t count;
  uint32_t plusEnd;   // taps below this have weight +1
  uint32_t minusEnd;  // and from there below this -1
};

// The kernels that add taps to whole tiles of cells: addTiles adds the taps first below end to
// cells[k..) tile by tile while a whole tile fits below kEnd, and returns where the tiles end.
// Every kernel gives the same cells.
struct SampleTapKernels {
  uint32_t tile;
  uint32_t (*addTiles)(uint32_t* cells, uint32_t k, uint32_t kEnd, const SampleTaps& taps,
                       uint32_t first, uint32_t end);
};

// Tiles of 32 cells in the compilers' vector types, which every processor's registers hold.
const SampleTapKernels& portableSampleTapKernels();

// Tiles of 64 cells in AVX2 registers; null where they are not built in.
const SampleTapKernels* avx2SampleTapKernels();

// The fastest kernels that the vector units allow.
const SampleTapKernels& sampleTapKernels(platform::VectorUnits vectors);

// cells[0..count) += every tap's values, modulo 2^32: a few taps at a time over all the tiles by
// kernels, then the portable tiles and the last cells one by one.
void addSampleTaps(uint32_t* cells, uint32_t count, const SampleTaps& taps,
                   const SampleTapKernels& kernels);

#endif  // LOOPMIX_CONVOLVE_SAMPLE_TAPS_H_
