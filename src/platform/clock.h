// The clock that seeds the random mix.
#ifndef LOOPMIX_PLATFORM_CLOCK_H_
#define LOOPMIX_PLATFORM_CLOCK_H_

#include <cstdint>

namespace platform {

// The current time in seconds. When the environment variable SOURCE_DATE_EPOCH holds only decimal
// digits, that number is the time instead (only its low 64 bits are kept), so that a random mix can
// be made again exactly.
uint64_t currentTimeSeconds();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_CLOCK_H_
