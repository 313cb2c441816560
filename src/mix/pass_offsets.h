// Where each pass of a mix starts: at random, or evenly spaced over the loop.
#ifndef LOOPMIX_MIX_PASS_OFFSETS_H_
#define LOOPMIX_MIX_PASS_OFFSETS_H_

#include <cstdint>

#include "mix/mix_buffer.h"

// The evenly spaced start of pass (counted from 1) of passes over size cells: ((pass - 1) * size)
// / passes. The product is 32-bit and wraps when passes - 1 laps of the loop pass 2^32, and the
// offsets are then no longer evenly spaced. A quotient that is not below size gives 0 (a guard
// only: even a wrapped product divided by passes stays below size).
uint32_t evenOffset(uint32_t pass, uint32_t passes, uint32_t size);

// The evenly spaced starts of passes over size cells, pass after pass from the first: each is
// evenOffset's, without its division. The product grows by size a pass and its quotient and
// remainder by those of size; only where the 32-bit product wraps are they divided out anew.
class EvenOffsets {
 public:
  EvenOffsets(uint32_t passes, uint32_t size)
      : passes_(passes),
        size_(size),
        sizeWhole_(passes == 0 ? 0 : size / passes),
        sizeRest_(passes == 0 ? 0 : size % passes) {}

  uint32_t next() {
    const uint32_t offset = whole_ < size_ ? whole_ : 0;
    const uint32_t product = product_ + size_;
    if (product < product_) {
      whole_ = product / passes_;
      rest_ = product % passes_;
    } else {
      whole_ += sizeWhole_;
      rest_ += sizeRest_;
      if (rest_ >= passes_) {
        rest_ -= passes_;
        ++whole_;
      }
    }
    product_ = product;
    return offset;
  }

 private:
  uint32_t passes_;
  uint32_t size_;
  uint32_t sizeWhole_;
  uint64_t sizeRest_;
  uint32_t product_ = 0;  // (pass - 1) * size, as 32 bits keep it
  uint32_t whole_ = 0;    // product_ / passes_
  uint64_t rest_ = 0;     // product_ % passes_ (two of them may pass 32 bits)
};

// Where pass starts in buffer: the buffer's next random start (randomStart), or evenOffset.
uint32_t passOffset(const MixBuffer& buffer, bool randomMixing, uint32_t pass, uint32_t passes);

#endif  // LOOPMIX_MIX_PASS_OFFSETS_H_
