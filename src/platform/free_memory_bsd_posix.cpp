// The BSDs' counts of the free memory (free_memory_posix.h): FreeBSD's and DragonFly's virtual
// memory statistics by sysctlbyname(), NetBSD's and OpenBSD's page daemon counts by sysctl(). No
// build on Linux compiles them: CMake finds these calls on the BSDs (and sysctlbyname() on macOS,
// where the statistics' names are missing and the next way is tried).
#include "platform/free_memory_posix.h"

#if LOOPMIX_HAVE_SYSCTLBYNAME || LOOPMIX_HAVE_VM_UVMEXP2 || LOOPMIX_HAVE_VM_UVMEXP

#include <sys/param.h>
#include <sys/sysctl.h>
#if LOOPMIX_HAVE_VM_UVMEXP2
#include <uvm/uvm_extern.h>
#elif LOOPMIX_HAVE_VM_UVMEXP
#include <uvm/uvmexp.h>
#endif

#include <cstring>

namespace platform {

#if LOOPMIX_HAVE_SYSCTLBYNAME

namespace {

// A number by its sysctl name, of 4 or 8 bytes, as the kernel keeps it.
bool sysctlNumber(const char* name, uint64_t* value) {
  unsigned char bytes[8] = {};
  size_t length = sizeof(bytes);
  if (sysctlbyname(name, bytes, &length, nullptr, 0) != 0) return false;
  if (length == sizeof(uint32_t)) {
    uint32_t narrow = 0;
    std::memcpy(&narrow, bytes, sizeof(narrow));
    *value = narrow;
    return true;
  }
  if (length == sizeof(uint64_t)) {
    std::memcpy(value, bytes, sizeof(*value));
    return true;
  }
  return false;
}

}  // namespace

// FreeBSD and DragonFly: the free and the inactive pages of the virtual memory statistics.
// Elsewhere (macOS, NetBSD) sysctlbyname() exists without these names, and the next way is tried.
bool freeFromVmStats(uint64_t* bytes) {
  uint64_t freePages = 0;
  uint64_t inactivePages = 0;
  uint64_t pageSize = 0;
  if (!sysctlNumber("vm.stats.vm.v_free_count", &freePages) ||
      !sysctlNumber("vm.stats.vm.v_inactive_count", &inactivePages) ||
      !sysctlNumber("hw.pagesize", &pageSize) || pageSize == 0) {
    return false;
  }
  *bytes = (freePages + inactivePages) * pageSize;
  return true;
}

#endif  // LOOPMIX_HAVE_SYSCTLBYNAME

#if LOOPMIX_HAVE_VM_UVMEXP2

// NetBSD: the free and the inactive pages of the page daemon's counts, in the layout that stays
// the same from release to release (struct uvmexp_sysctl).
bool freeFromUvmexp(uint64_t* bytes) {
  int name[] = {CTL_VM, VM_UVMEXP2};
  struct uvmexp_sysctl pages = {};
  size_t length = sizeof(pages);
  if (sysctl(name, 2, &pages, &length, nullptr, 0) != 0) return false;
  if (pages.free < 0 || pages.inactive < 0 || pages.pagesize <= 0) return false;
  *bytes =
      static_cast<uint64_t>(pages.free + pages.inactive) * static_cast<uint64_t>(pages.pagesize);
  return true;
}

#elif LOOPMIX_HAVE_VM_UVMEXP

// OpenBSD: the free and the inactive pages of the page daemon's counts (struct uvmexp).
bool freeFromUvmexp(uint64_t* bytes) {
  int name[] = {CTL_VM, VM_UVMEXP};
  struct uvmexp pages = {};
  size_t length = sizeof(pages);
  if (sysctl(name, 2, &pages, &length, nullptr, 0) != 0) return false;
  if (pages.free < 0 || pages.inactive < 0 || pages.pagesize <= 0) return false;
  *bytes = (static_cast<uint64_t>(pages.free) + static_cast<uint64_t>(pages.inactive)) *
           static_cast<uint64_t>(pages.pagesize);
  return true;
}

#endif  // LOOPMIX_HAVE_VM_UVMEXP2, LOOPMIX_HAVE_VM_UVMEXP

}  // namespace platform

#endif  // LOOPMIX_HAVE_SYSCTLBYNAME || LOOPMIX_HAVE_VM_UVMEXP2 || LOOPMIX_HAVE_VM_UVMEXP
