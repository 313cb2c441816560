#include <cstdint>
#include <cstdlib>

#include "platform/memory.h"

namespace platform {
namespace {

// WebAssembly's memory is one linear array of 32-bit addresses, in pages of 64 KiB, that grows as
// the C library asks for more, up to the 4 GiB that the program is linked to reach at most
// (CMakeLists.txt). The browser's own limit, below that, is met as a growth that fails.
constexpr uint64_t ADDRESS_SPACE_BYTES = uint64_t{1} << 32;
constexpr uint64_t PAGE_BYTES = uint64_t{64} << 10;

uint64_t memoryInUse() { return uint64_t{__builtin_wasm_memory_size(0)} * PAGE_BYTES; }

}  // namespace

// Every block comes from the C library, whose fresh memory is zero-filled already (calloc clears
// it anyway): the growth of the linear memory fails where the address space, or the browser,
// cannot hold the block, and the C library then returns null.
void* allocateZeroed(uint32_t count, uint32_t elementSize) {
  uint64_t bytes = static_cast<uint64_t>(count) * elementSize;
  if (bytes == 0 || bytes >= ADDRESS_SPACE_BYTES) return nullptr;
  return std::calloc(static_cast<size_t>(bytes), 1);
}

void releaseBlock(void* block) { std::free(block); }

// What the linear memory can still grow by: the free figure of "/M". (The C library may still
// have room inside the memory it holds, which is not counted.)
uint64_t freeMemoryBytes() { return ADDRESS_SPACE_BYTES - memoryInUse(); }

}  // namespace platform
