// The choice of the loop's first cell: a loop that starts at (or nearest to) zero starts without
// a click.
#ifndef LOOPMIX_MIX_LOOP_START_H_
#define LOOPMIX_MIX_LOOP_START_H_

#include <cstdint>

#include "mix/mix_buffer.h"
#include "platform/machine.h"

// The index of the first cell that is exactly 0, or else of the first cell of smallest magnitude
// (a tie keeps the earlier index; the sign plays no part). Always below size. A long buffer is
// searched over the machine's threads.
uint32_t findLoopStart(const MixBuffer& buffer, const platform::Machine& machine = {});

#endif  // LOOPMIX_MIX_LOOP_START_H_
