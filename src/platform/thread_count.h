// How many threads the program may use for its parallel work: the processors this process may run
// on, or fewer (or more) when the environment variable LOOPMIX_THREADS says so.
#ifndef LOOPMIX_PLATFORM_THREAD_COUNT_H_
#define LOOPMIX_PLATFORM_THREAD_COUNT_H_

#include <cstdint>

namespace platform {

// More threads than this are never started, whatever the setting says.
inline constexpr uint32_t MAX_THREADS = 256;

// LOOPMIX_THREADS when it holds a decimal number of at least 1 (capped at MAX_THREADS); otherwise
// the processors this process may run on (its affinity mask, where the system has one), at least 1.
// The count includes the calling thread: 1 means no other thread.
uint32_t threadCount();

// The processors this process may run on, at least 1.
uint32_t availableProcessors();

// The count for a setting and a number of processors: setting (null when unset) when it is digits
// only and at least 1, capped at MAX_THREADS; else processors, within 1..MAX_THREADS.
uint32_t threadCountFor(const char* setting, uint32_t processors);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_THREAD_COUNT_H_
