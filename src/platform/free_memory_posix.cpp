// The count of the free memory on every POSIX system but Linux (free_memory_posix.h): the first
// way that the system offers and that answers, else the free pages that sysconf() counts. The
// portable build compiles it on Linux, where only sysconf()'s way is found.
#include <unistd.h>

#include "platform/free_memory_posix.h"

#if !LOOPMIX_FREE_FROM_PROC

namespace platform {

#if defined(_SC_AVPHYS_PAGES) && defined(_SC_PAGESIZE)

namespace {

// Any other system that counts its free pages for sysconf(). These are the free pages alone
// (Linux: MemFree), less than could be had, but never more.
bool freeFromSysconf(uint64_t* bytes) {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages < 0 || pageSize <= 0) return false;
  *bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  return true;
}

}  // namespace

#endif  // _SC_AVPHYS_PAGES

// The first way that this system offers and that answers; no limit when none does.
uint64_t availableMemory() {
  [[maybe_unused]] uint64_t bytes = 0;
#if LOOPMIX_HAVE_HOST_STATISTICS64
  if (freeFromHostStatistics(&bytes)) return bytes;
#endif
#if LOOPMIX_HAVE_SYSCTLBYNAME
  if (freeFromVmStats(&bytes)) return bytes;
#endif
#if LOOPMIX_HAVE_VM_UVMEXP2 || LOOPMIX_HAVE_VM_UVMEXP
  if (freeFromUvmexp(&bytes)) return bytes;
#endif
#if defined(_SC_AVPHYS_PAGES) && defined(_SC_PAGESIZE)
  if (freeFromSysconf(&bytes)) return bytes;
#endif
  return UNLIMITED_MEMORY;
}

}  // namespace platform

#endif  // !LOOPMIX_FREE_FROM_PROC
