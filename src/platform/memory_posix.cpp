#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/memory.h"

// How the free memory is counted depends on what the system offers. CMake looks for the calls
// (LOOPMIX_HAVE_*, see src/platform/CMakeLists.txt); only Linux's /proc files have no header to
// look for, so they go by the system's name. LOOPMIX_PORTABLE_POSIX leaves out what only Linux
// has, so that the ways of the other systems are built and tested on Linux too.
#if defined(__linux__) && !LOOPMIX_PORTABLE_POSIX
#define LOOPMIX_FREE_FROM_PROC 1
#else
#define LOOPMIX_FREE_FROM_PROC 0
#endif

// AddressSanitizer watches the C library's blocks for reads and writes past their ends, not
// mappings of our own: a build with it takes every block from the C library.
#if defined(__SANITIZE_ADDRESS__)
#define LOOPMIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOOPMIX_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef LOOPMIX_ADDRESS_SANITIZER
#define LOOPMIX_ADDRESS_SANITIZER 0
#endif

#if defined(MADV_HUGEPAGE) && !LOOPMIX_PORTABLE_POSIX && !LOOPMIX_ADDRESS_SANITIZER
#define LOOPMIX_HUGE_PAGES 1
#else
#define LOOPMIX_HUGE_PAGES 0
#endif

#if LOOPMIX_HAVE_HOST_STATISTICS64
#include <mach/mach.h>
#endif
#if LOOPMIX_HAVE_SYSCTLBYNAME || LOOPMIX_HAVE_VM_UVMEXP2 || LOOPMIX_HAVE_VM_UVMEXP
#include <sys/param.h>
#include <sys/sysctl.h>
#endif
#if LOOPMIX_HAVE_VM_UVMEXP2
#include <uvm/uvm_extern.h>
#elif LOOPMIX_HAVE_VM_UVMEXP
#include <uvm/uvmexp.h>
#endif

namespace platform {
namespace {

constexpr uint64_t UNLIMITED = std::numeric_limits<uint64_t>::max();
// What a block may take beyond its bytes: its header, and its rounding up to large pages.
constexpr uint64_t HUGE_PAGE_SLACK = uint64_t{4} << 20;

// Every block starts HEADER bytes into what was had for it, where the header tells how: from the
// C library, or mapped by us (and how many bytes). The blocks keep the C library's alignment.
constexpr uint64_t HEADER = 64;
constexpr uint64_t FROM_HEAP = 0;

struct BlockHeader {
  uint64_t mappedBytes;  // FROM_HEAP, or the length of our own mapping
};

BlockHeader* headerOf(void* block) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - HEADER);
}

#if LOOPMIX_HUGE_PAGES
constexpr uint64_t HUGE_PAGE_BYTES = uint64_t{2} << 20;
constexpr uint64_t SMALL_PAGE_BYTES = 4096;
// From this size on a block is mapped in whole pages of 2 MiB of its own.
constexpr uint64_t HUGE_BLOCK_BYTES = uint64_t{512} << 10;
// Below this size a mapped block is brought into memory at once.
constexpr uint64_t POPULATED_BYTES = uint64_t{4} << 20;

// A sample array or mix buffer of half a megabyte or more is written through once, right after it
// was had. In pages of 2 MiB rather than 4 KiB that costs the kernel a fraction of the faults and
// their bookkeeping (a 2 MiB page comes in about four times faster than the 216 small pages of a
// 10-second sound's 864 KiB), so the block is mapped on a 2 MiB boundary. A block of less than a
// few megabytes is rounded up to whole large pages, at most 1.5 MiB more than it asks for, and
// brought into memory in one call; a larger one ends in small pages, so that it takes no more
// memory than it asks for, and is brought in by the threads that fill it, region by region. Both
// are advice: where the kernel takes neither (no large pages, or a kernel before Linux 5.14 for
// the second), the pages come in as they are written and no more of them than the block touches.
void* mapHugeBlock(uint64_t bytes) {
  const uint64_t rounding = bytes < POPULATED_BYTES ? HUGE_PAGE_BYTES : SMALL_PAGE_BYTES;
  const uint64_t mapped = (bytes + HEADER + rounding - 1) & ~(rounding - 1);
  // Room for a boundary anywhere: the parts before and after the aligned range go back at once.
  void* area = mmap(nullptr, mapped + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(area);
  const uintptr_t aligned = (start + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
  if (aligned > start) munmap(area, aligned - start);
  const uintptr_t end = start + mapped + HUGE_PAGE_BYTES;
  if (end > aligned + mapped)
    munmap(reinterpret_cast<void*>(aligned + mapped), end - aligned - mapped);
  void* region = reinterpret_cast<void*>(aligned);
  madvise(region, mapped, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  if (bytes < POPULATED_BYTES) madvise(region, bytes + HEADER, MADV_POPULATE_WRITE);
#endif
  reinterpret_cast<BlockHeader*>(region)->mappedBytes = mapped;
  return static_cast<char*>(region) + HEADER;
}
#endif

#if LOOPMIX_FREE_FROM_PROC

// Reads a small file of the kernel's whole into buffer, ended by a null; false when it cannot be
// read. Plain calls rather than stdio: the files are read before every large block is had, and
// a short run has them read several times.
bool readKernelFile(const char* path, char* buffer, size_t size) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t length = 0;
  while (length + 1 < size) {
    ssize_t got = ::read(fd, buffer + length, size - 1 - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<size_t>(got);
  }
  ::close(fd);
  buffer[length] = '\0';
  return length > 0;
}

// The kernel's estimate of what can be had without swapping or killing: MemAvailable.
uint64_t availableFromMeminfo() {
  char text[4096];
  if (!readKernelFile("/proc/meminfo", text, sizeof(text))) return UNLIMITED;
  const char* line = std::strstr(text, "\nMemAvailable:");
  unsigned long long kilobytes = 0;
  if (line == nullptr || std::sscanf(line + 1, "MemAvailable: %llu kB", &kilobytes) != 1) {
    return UNLIMITED;
  }
  return static_cast<uint64_t>(kilobytes) * 1024u;
}

// Reads one number from a cgroup file; "max" and anything unreadable count as no limit.
uint64_t readCgroupNumber(const std::string& path) {
  char text[64];
  unsigned long long value = 0;
  if (!readKernelFile(path.c_str(), text, sizeof(text)) || std::sscanf(text, "%llu", &value) != 1) {
    return UNLIMITED;
  }
  return static_cast<uint64_t>(value);
}

// This process's cgroup (version 2) folder under /sys/fs/cgroup, or empty when it has none. A
// process stays in its group unless it is moved, so the group is looked up once; its limit and
// use are read anew each time.
std::string findCgroupFolder() {
  FILE* file = std::fopen("/proc/self/cgroup", "r");
  if (file == nullptr) return {};
  char line[4096];
  std::string folder;
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    if (std::strncmp(line, "0::", 3) == 0) {
      line[std::strcspn(line, "\n")] = '\0';
      folder = std::string("/sys/fs/cgroup") + (line + 3);
      break;
    }
  }
  std::fclose(file);
  return folder;
}

// What the memory limit of this process's cgroup still leaves.
uint64_t availableInCgroup() {
  static const std::string folder = findCgroupFolder();
  if (folder.empty()) return UNLIMITED;
  uint64_t limit = readCgroupNumber(folder + "/memory.max");
  if (limit == UNLIMITED) return UNLIMITED;
  uint64_t used = readCgroupNumber(folder + "/memory.current");
  if (used == UNLIMITED) return UNLIMITED;
  return used < limit ? limit - used : 0;
}

// Linux: what the kernel can give, within what the cgroup allows. Where /proc cannot be read
// there is no limit.
uint64_t available() {
  uint64_t system = availableFromMeminfo();
  uint64_t group = availableInCgroup();
  return system < group ? system : group;
}

#else  // !LOOPMIX_FREE_FROM_PROC

// The other systems tell only how many pages are free, and most how many are inactive: pages
// that hold what was used a while ago and are given to whoever asks before anything is swapped
// out. Each way below fills *bytes and is true when the system answered.

#if LOOPMIX_HAVE_HOST_STATISTICS64

// mach_host_self() hands out a reference to the host port on every call; it is given back here.
class HostPort {
 public:
  HostPort() : port_(mach_host_self()) {}
  ~HostPort() { mach_port_deallocate(mach_task_self(), port_); }
  HostPort(const HostPort&) = delete;
  HostPort& operator=(const HostPort&) = delete;
  host_t get() const { return port_; }

 private:
  host_t port_;
};

// macOS: the free and the inactive pages. The purgeable pages are not added: they lie on the
// active and inactive queues too, and would be counted twice. The counts are of the kernel's
// pages, whose size host_page_size() tells; vm_page_size is the process's own, which differs for
// a program that runs translated on Apple silicon.
bool freeFromHostStatistics(uint64_t* bytes) {
  HostPort host;
  vm_size_t pageSize = 0;
  if (host_page_size(host.get(), &pageSize) != KERN_SUCCESS || pageSize == 0) return false;
  vm_statistics64_data_t pages = {};
  mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
  if (host_statistics64(host.get(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&pages),
                        &count) != KERN_SUCCESS) {
    return false;
  }
  uint64_t freePages = static_cast<uint64_t>(pages.free_count) + pages.inactive_count;
  *bytes = freePages * static_cast<uint64_t>(pageSize);
  return true;
}

#endif  // LOOPMIX_HAVE_HOST_STATISTICS64

#if LOOPMIX_HAVE_SYSCTLBYNAME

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

#if defined(_SC_AVPHYS_PAGES) && defined(_SC_PAGESIZE)

// Any other system that counts its free pages for sysconf(). These are the free pages alone
// (Linux: MemFree), less than could be had, but never more.
bool freeFromSysconf(uint64_t* bytes) {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages < 0 || pageSize <= 0) return false;
  *bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  return true;
}

#endif  // _SC_AVPHYS_PAGES

// The first way that this system offers and that answers; no limit when none does.
uint64_t available() {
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
  return UNLIMITED;
}

#endif  // LOOPMIX_FREE_FROM_PROC

}  // namespace

void* allocateZeroed(uint32_t count, uint32_t elementSize) {
  uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
  if (bytes == 0 ||
      bytes > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) - HUGE_PAGE_SLACK) {
    return nullptr;
  }
  if (bytes > available()) return nullptr;
#if LOOPMIX_HUGE_PAGES
  if (bytes >= HUGE_BLOCK_BYTES) {
    // The mapping asks for up to 2 MiB more address space than the block, to find its boundary;
    // where a limit on the address space leaves no room for that, the C library's block may fit.
    if (void* block = mapHugeBlock(bytes)) return block;
  }
#endif
  void* area = std::calloc(static_cast<size_t>(bytes + HEADER), 1);
  if (area == nullptr) return nullptr;
  reinterpret_cast<BlockHeader*>(area)->mappedBytes = FROM_HEAP;
  return static_cast<char*>(area) + HEADER;
}

void releaseBlock(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = headerOf(block);
  if (header->mappedBytes == FROM_HEAP) {
    std::free(header);
  } else {
    munmap(header, header->mappedBytes);
  }
}

uint64_t freeMemoryBytes() {
  uint64_t bytes = available();
  return bytes == UNLIMITED ? 0 : bytes;
}

}  // namespace platform
