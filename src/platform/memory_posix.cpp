#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/memory.h"

namespace platform {
namespace {

constexpr uint64_t UNLIMITED = std::numeric_limits<uint64_t>::max();
constexpr uint64_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;

// A sample array or mix buffer of many megabytes is written through once, right after it was had:
// in pages of 2 MiB rather than 4 KiB that costs the kernel far fewer faults (a long source is
// read in about half the time). Only advice: where the kernel does not take it, nothing changes.
void adviseHugePages(void* block, uint64_t bytes) {
  uintptr_t start = reinterpret_cast<uintptr_t>(block);
  uintptr_t first = (start + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
  uintptr_t end = (start + bytes) & ~(HUGE_PAGE_BYTES - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// The kernel's estimate of what can be had without swapping or killing: MemAvailable.
uint64_t availableFromMeminfo() {
  FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return UNLIMITED;
  char line[256];
  uint64_t result = UNLIMITED;
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    unsigned long long kilobytes = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
      result = static_cast<uint64_t>(kilobytes) * 1024u;
      break;
    }
  }
  std::fclose(file);
  return result;
}

// Reads one number from a cgroup file; "max" and anything unreadable count as no limit.
uint64_t readCgroupNumber(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return UNLIMITED;
  unsigned long long value = 0;
  int got = std::fscanf(file, "%llu", &value);
  std::fclose(file);
  return got == 1 ? static_cast<uint64_t>(value) : UNLIMITED;
}

// What the memory limit of this process's cgroup (version 2) still leaves.
uint64_t availableInCgroup() {
  FILE* file = std::fopen("/proc/self/cgroup", "r");
  if (file == nullptr) return UNLIMITED;
  char line[4096];
  char group[4096] = "";
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    if (std::strncmp(line, "0::", 3) == 0) {
      std::snprintf(group, sizeof(group), "%s", line + 3);
      group[std::strcspn(group, "\n")] = '\0';
      break;
    }
  }
  std::fclose(file);
  if (group[0] == '\0') return UNLIMITED;
  char path[4200];
  std::snprintf(path, sizeof(path), "/sys/fs/cgroup%s/memory.max", group);
  uint64_t limit = readCgroupNumber(path);
  if (limit == UNLIMITED) return UNLIMITED;
  std::snprintf(path, sizeof(path), "/sys/fs/cgroup%s/memory.current", group);
  uint64_t used = readCgroupNumber(path);
  if (used == UNLIMITED) return UNLIMITED;
  return used < limit ? limit - used : 0;
}

uint64_t available() {
  uint64_t system = availableFromMeminfo();
  uint64_t group = availableInCgroup();
  return system < group ? system : group;
}

}  // namespace

void* allocateZeroed(uint32_t count, uint32_t elementSize) {
  uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
  if (bytes == 0 || bytes > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
    return nullptr;
  }
  if (bytes > available()) return nullptr;
  void* block = std::calloc(static_cast<size_t>(bytes), 1);
  if (block != nullptr && bytes >= 2 * HUGE_PAGE_BYTES) adviseHugePages(block, bytes);
  return block;
}

void releaseBlock(void* block) { std::free(block); }

uint64_t freeMemoryBytes() {
  uint64_t bytes = available();
  return bytes == UNLIMITED ? 0 : bytes;
}

}  // namespace platform
