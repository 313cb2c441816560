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

// Where pass starts in buffer: the buffer's next random start (randomStart), or evenOffset.
uint32_t passOffset(const MixBuffer& buffer, bool randomMixing, uint32_t pass, uint32_t passes);

#endif  // LOOPMIX_MIX_PASS_OFFSETS_H_
