// How much memory a new block could still have on a POSIX system, counted the way the system
// offers, each system's way in a file of its own. Only the platform's *_posix.cpp files include
// this.
//
// CMake looks for the calls (LOOPMIX_HAVE_*, see src/platform/CMakeLists.txt); only Linux's /proc
// files have no header to look for, so they go by the system's name. LOOPMIX_PORTABLE_POSIX leaves
// out what only Linux has, so that the ways of the other systems are built and tested on Linux too.
// Every file is built on every POSIX system and holds nothing where its switch is off:
//   free_memory_linux_posix.cpp   Linux: /proc/meminfo, within the cgroup's limit
//   free_memory_posix.cpp         every other system: the first way below that answers, else
//                                 sysconf()'s free pages
//   free_memory_macos_posix.cpp   macOS: host_statistics64()
//   free_memory_bsd_posix.cpp     FreeBSD and DragonFly: sysctlbyname(); NetBSD and OpenBSD: the
//                                 page daemon's counts by sysctl()
//   free_memory_address_space_posix.cpp   every system: what a limit on the address space leaves
#ifndef LOOPMIX_PLATFORM_FREE_MEMORY_POSIX_H_
#define LOOPMIX_PLATFORM_FREE_MEMORY_POSIX_H_

#include <cstdint>
#include <limits>

#if defined(__linux__) && !LOOPMIX_PORTABLE_POSIX
#define LOOPMIX_FREE_FROM_PROC 1
#else
#define LOOPMIX_FREE_FROM_PROC 0
#endif

namespace platform {

inline constexpr uint64_t UNLIMITED_MEMORY = std::numeric_limits<uint64_t>::max();

// The bytes that a new block could have now; UNLIMITED_MEMORY when the system does not tell.
uint64_t availableMemory();

// What a limit on the process's address space (RLIMIT_AS, a shell's `ulimit -v`) still leaves: the
// limit less the address space that the process holds now, where the system tells that (Linux:
// /proc/self/statm), else the limit itself, the most it could leave. UNLIMITED_MEMORY without a
// limit. Defined in free_memory_address_space_posix.cpp.
uint64_t addressSpaceHeadroom();

// The address space that the process holds now, from /proc/self/statm; false where it cannot be
// read. Defined only where LOOPMIX_FREE_FROM_PROC is on.
bool addressSpaceInUse(uint64_t* bytes);

// The other systems tell only how many pages are free, and most how many are inactive: pages that
// hold what was used a while ago and are given to whoever asks before anything is swapped out.
// Each way fills *bytes and is true when the system answered; each is defined only where its
// switch is on.
bool freeFromHostStatistics(uint64_t* bytes);  // LOOPMIX_HAVE_HOST_STATISTICS64
bool freeFromVmStats(uint64_t* bytes);         // LOOPMIX_HAVE_SYSCTLBYNAME
bool freeFromUvmexp(uint64_t* bytes);          // LOOPMIX_HAVE_VM_UVMEXP2, LOOPMIX_HAVE_VM_UVMEXP

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_FREE_MEMORY_POSIX_H_
