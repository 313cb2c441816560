// The inner loop of the runs over a source longer than the loop: the fold of the source onto the
// loop, laid out twice over (lapped[i] = fold[i modulo size] for i below 2 * size), turns the
// circle into a line. The cells from k on take an offset's values from lapped + size - offset + k
// on, with no wrap to look for, and a tile of cells is held in vector registers while every offset
// of a group is added to it: the cells are loaded and stored once a group instead of once an
// offset, and the offsets' values stream from the cache.
#ifndef LOOPMIX_MIX_LAPPED_TAPS_H_
#define LOOPMIX_MIX_LAPPED_TAPS_H_

#include <cstdint>
#include <memory>

#include "mix/kernel_settings.h"
#include "mix/mix_plan.h"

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

// cells[k..kEnd) += the values of the taps first below end, modulo 2^32, with the AVX2 kernel
// where the settings allow it (every choice gives the same cells).
void addLappedTaps(uint32_t* cells, uint32_t k, uint32_t kEnd, const uint32_t* lapped,
                   const Taps& taps, uint32_t first, uint32_t end, const KernelSettings& kernels);

// The same on eight lanes at once, for processors with AVX2 (processorHasAvx2()): it does the
// whole tiles of its width and returns where they end, for the portable kernel to go on from.
uint32_t addLappedTapsAvx2(uint32_t* cells, uint32_t k, uint32_t kEnd, const uint32_t* lapped,
                           const Taps& taps, uint32_t first, uint32_t end);

#endif  // LOOPMIX_MIX_LAPPED_TAPS_H_
