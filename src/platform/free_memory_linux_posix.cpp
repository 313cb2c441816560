// Linux's count of the free memory: the kernel's estimate in /proc/meminfo, within what the memory
// limit of the process's cgroup leaves (free_memory_posix.h). The portable build leaves it out.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/free_memory_posix.h"

#if LOOPMIX_FREE_FROM_PROC

namespace platform {
namespace {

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

// The decimal number at text, after any blanks, as the kernel writes its figures; false where no
// digit comes or the number passes 64 bits. A few lines of its own rather than the C library's
// formatted scan, whose code a short run would otherwise bring into memory.
bool readDecimal(const char* text, unsigned long long* value) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text < '0' || *text > '9') return false;
  unsigned long long number = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const unsigned digit = static_cast<unsigned>(*text - '0');
    if (number > (~0ull - digit) / 10) return false;
    number = number * 10 + digit;
  }
  *value = number;
  return true;
}

// The kernel's estimate of what can be had without swapping or killing: MemAvailable.
uint64_t availableFromMeminfo() {
  char text[4096];
  if (!readKernelFile("/proc/meminfo", text, sizeof(text))) return UNLIMITED_MEMORY;
  const char* line = std::strstr(text, "\nMemAvailable:");
  unsigned long long kilobytes = 0;
  if (line == nullptr || !readDecimal(line + std::strlen("\nMemAvailable:"), &kilobytes)) {
    return UNLIMITED_MEMORY;
  }
  return static_cast<uint64_t>(kilobytes) * 1024u;
}

// Reads one number from a cgroup file; "max" and anything unreadable count as no limit.
uint64_t readCgroupNumber(const std::string& path) {
  char text[64];
  unsigned long long value = 0;
  if (!readKernelFile(path.c_str(), text, sizeof(text)) || !readDecimal(text, &value)) {
    return UNLIMITED_MEMORY;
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
  if (folder.empty()) return UNLIMITED_MEMORY;
  uint64_t limit = readCgroupNumber(folder + "/memory.max");
  if (limit == UNLIMITED_MEMORY) return UNLIMITED_MEMORY;
  uint64_t used = readCgroupNumber(folder + "/memory.current");
  if (used == UNLIMITED_MEMORY) return UNLIMITED_MEMORY;
  return used < limit ? limit - used : 0;
}

}  // namespace

// The first of statm's numbers is the whole address space in pages, which is what RLIMIT_AS
// counts (the kernel's VmSize).
bool addressSpaceInUse(uint64_t* bytes) {
  char text[256];
  unsigned long long pages = 0;
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (!readKernelFile("/proc/self/statm", text, sizeof(text)) || !readDecimal(text, &pages) ||
      pageSize <= 0) {
    return false;
  }
  *bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  return true;
}

// What the kernel can give, within what the cgroup allows. Where /proc cannot be read there is no
// limit.
uint64_t availableMemory() {
  uint64_t system = availableFromMeminfo();
  uint64_t group = availableInCgroup();
  return system < group ? system : group;
}

}  // namespace platform

#endif  // LOOPMIX_FREE_FROM_PROC
