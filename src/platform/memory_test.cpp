#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "support/machine_memory.h"

namespace platform {
namespace {

// Machines with more than 4 GB free report the true amount.
static_assert(std::is_same_v<decltype(freeMemoryBytes()), uint64_t>);

constexpr uint32_t MEBIBYTE = 1 << 20;

// The portable build counts the free memory as the systems without /proc do. It is built on
// Linux, whose sysconf() counts the free pages, so there the figure must be known: 0 would be a
// fallback that never answers. The Linux build reads /proc, which a sandbox may hide. Windows
// always tells it.
constexpr bool FREE_MEMORY_ALWAYS_KNOWN = LOOPMIX_PORTABLE_POSIX || LOOPMIX_ON_WINDOWS;

// Small blocks come from the C library, from half a megabyte on they are mapped in large pages,
// and up to a few megabytes brought in at once, unless asked for in small pages: every size on
// either side of those ways, in either kind of page, is zero to its last byte, writable, aligned
// for vector loads, and given back.
TEST(MemoryTest, BlocksOfEverySizeAreZeroFilledAndAligned) {
  const uint32_t byteCounts[] = {1,
                                 4096,
                                 512 * 1024 - 64,
                                 512 * 1024,
                                 2 * MEBIBYTE - 64,
                                 2 * MEBIBYTE,
                                 4 * MEBIBYTE - 1,
                                 4 * MEBIBYTE,
                                 9 * MEBIBYTE + 3};
  for (BlockPages pages : {BlockPages::FITTING, BlockPages::SMALL}) {
    for (uint32_t bytes : byteCounts) {
      for (int round = 0; round < 2; ++round) {  // also memory given back dirty and had again
        auto* block = static_cast<unsigned char*>(allocateZeroed(bytes, 1, pages));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << bytes;
        for (uint32_t i = 0; i < bytes; ++i) ASSERT_EQ(block[i], 0u) << i << " of " << bytes;
        std::memset(block, 0xAB, bytes);
        releaseBlock(block);
      }
    }
  }
}

TEST(MemoryTest, RequestsThatCannotBeHadAreNull) {
  struct Case {
    uint32_t count;
    uint32_t elementSize;
  };
  const Case cases[] = {
      {0, 4},                    // zero bytes
      {10, 0},                   //
      {0, 0},                    //
      {UINT32_MAX, UINT32_MAX},  // about 2^64 bytes: more than any machine addresses
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allocateZeroed(c.count, c.elementSize), nullptr) << c.count << " x " << c.elementSize;
  }
  releaseBlock(nullptr);
}

TEST(MemoryTest, MoreThanIsFreeIsRefused) {
  uint64_t free = freeMemoryBytes();
  if (free == 0 && !FREE_MEMORY_ALWAYS_KNOWN) {
    GTEST_SKIP() << "this machine does not tell its free memory";
  }
  ASSERT_GT(free, 0u);
  // Twice what is free, in blocks of 1 MiB, so that the request is plainly beyond reach even if
  // some memory comes free meanwhile.
  uint64_t count = (free / MEBIBYTE) * 2 + 1;
  ASSERT_LE(count, UINT32_MAX);
  void* block = allocateZeroed(static_cast<uint32_t>(count), MEBIBYTE);
  EXPECT_EQ(block, nullptr);
  releaseBlock(block);
}

// What is free is never more than the machine has, and a block of twice that is refused, however
// the free memory was counted.
TEST(MemoryTest, FreeMemoryIsWithinWhatTheMachineHas) {
  uint64_t free = freeMemoryBytes();
  if (free == 0 && !FREE_MEMORY_ALWAYS_KNOWN) {
    GTEST_SKIP() << "this machine does not tell its free memory";
  }
  uint64_t physical = test_support::physicalMemoryBytes();
  if (physical == 0) GTEST_SKIP() << "this machine does not tell how much memory it has";
  EXPECT_GT(free, 0u);
  EXPECT_LE(free, physical);
  uint64_t count = (physical / MEBIBYTE) * 2 + 1;
  ASSERT_LE(count, UINT32_MAX);
  void* block = allocateZeroed(static_cast<uint32_t>(count), MEBIBYTE);
  EXPECT_EQ(block, nullptr);
  releaseBlock(block);
}

}  // namespace
}  // namespace platform
