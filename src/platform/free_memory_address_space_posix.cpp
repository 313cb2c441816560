// What a limit on the address space leaves a new block, on every POSIX system
// (free_memory_posix.h). Under `ulimit -v` every mapping and every block of the C library counts
// against the limit, so a request beyond what it leaves fails whatever the machine has free; the
// figure lets that be refused and shown as the other limits are.
#include <sys/resource.h>

#include "platform/free_memory_posix.h"

namespace platform {

uint64_t addressSpaceHeadroom() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UNLIMITED_MEMORY;
  }
  uint64_t allowed = static_cast<uint64_t>(limit.rlim_cur);
  [[maybe_unused]] uint64_t held = 0;
#if LOOPMIX_FREE_FROM_PROC
  if (addressSpaceInUse(&held)) return held < allowed ? allowed - held : 0;
#endif
  return allowed;
}

}  // namespace platform
