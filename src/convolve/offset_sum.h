// OffsetSum: one job of the exact adder (exact_adder.h) on plain arrays. For every entry the
// source is laid into the circular cells from the entry's offset on, weight times, wrapping around
// their end as often as it reaches:
//
//   cells[k] += the sum over entries e and samples j with (e.offset + j) modulo size = k
//               of e.weight * samples[j], modulo 2^32.
#ifndef LOOPMIX_CONVOLVE_OFFSET_SUM_H_
#define LOOPMIX_CONVOLVE_OFFSET_SUM_H_

#include <cstdint>

// An offset and how many times the source is added there (negative: subtracted).
struct WeightedOffset {
  uint32_t offset;
  int64_t weight;
};

struct OffsetSum {
  const WeightedOffset* entries;  // offsets below size
  uint32_t entryCount;
  const int16_t* samples;
  uint32_t sampleCount;
  uint32_t* cells;  // the sums wrap modulo 2^32, as signed 32-bit cells' two's complement does
  uint32_t size;    // at least 1
  // A source longer than the cells may come folded onto them already (source_fold.h): size words,
  // fold[j] the sum modulo 2^32 of the samples i with i modulo size equal to j. Every way then
  // reads the fold, never the samples, which may be null; sampleCount still counts them.
  const uint32_t* fold = nullptr;
};

// Whether the job's source comes folded onto its cells.
inline bool foldGiven(const OffsetSum& sum) {
  return sum.fold != nullptr && sum.sampleCount > sum.size;
}

#endif  // LOOPMIX_CONVOLVE_OFFSET_SUM_H_
