// The choice of the loop's first cell: a loop that starts at (or nearest to) zero starts without
// a click.
#ifndef LOOPMIX_MIX_LOOP_START_H_
#define LOOPMIX_MIX_LOOP_START_H_

#include <cstdint>

#include "mix/mix_buffer.h"

// The index of the first cell that is exactly 0, or else of the first cell of smallest magnitude
// (a tie keeps the earlier index; the sign plays no part). Always below size.
uint32_t findLoopStart(const MixBuffer& buffer);

#endif  // LOOPMIX_MIX_LOOP_START_H_
