#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/free_memory_posix.h"
#include "platform/memory.h"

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

namespace platform {
namespace {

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

// What a new block could have: the least of what the machine has available (within a cgroup's
// limit) and what a limit on the address space leaves. The refusal and the figure that "/M" shows
// are this one number.
uint64_t usableMemory() {
  uint64_t available = availableMemory();
  uint64_t headroom = addressSpaceHeadroom();
  return headroom < available ? headroom : available;
}

}  // namespace

void* allocateZeroed(uint32_t count, uint32_t elementSize, [[maybe_unused]] BlockPages pages) {
  uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
  if (bytes == 0 ||
      bytes > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) - HUGE_PAGE_SLACK) {
    return nullptr;
  }
  if (bytes > usableMemory()) return nullptr;
#if LOOPMIX_HUGE_PAGES
  if (pages == BlockPages::FITTING && bytes >= HUGE_BLOCK_BYTES) {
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

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

uint64_t freeMemoryBytes() {
  uint64_t bytes = usableMemory();
  return bytes == UNLIMITED_MEMORY ? 0 : bytes;
}

}  // namespace platform
