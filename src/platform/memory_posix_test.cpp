// How a refusal of memory ends the run, seen from outside in a child process.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "platform/console.h"
#include "platform/memory.h"
#include "support/forked_child.h"

namespace platform {
namespace {

// The refusal ends the run the way every failure does: what the console held first, then the
// message, and status 1.
TEST(MemoryTest, RefusalEndsTheRunWithTheMessage) {
  test_support::CapturedChild child = test_support::runCapturingOutput([]() -> int {
    print("Reading LOOP.WAV\n");
    refuseMemory();
  });
  EXPECT_EQ(test_support::exitCode(child.status), 1);
  EXPECT_EQ(child.output, "Reading LOOP.WAV\nInsufficient memory\n");
}

// The address space that this process holds now, as the kernel counts it against RLIMIT_AS; 0
// where /proc cannot tell.
uint64_t addressSpaceHeld() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

constexpr uint64_t MEBIBYTE = uint64_t{1} << 20;

// Under a limit on the address space (`ulimit -v`) the free memory shown is what the limit leaves,
// not what the machine has: the figure that the refusal goes by. A block beyond it is refused, and
// one well within it is had. Where /proc is missing (the portable build's fallbacks) only the limit
// itself is known, and the figure is no more than that.
TEST(MemoryTest, FreeMemoryUnderAnAddressSpaceLimit) {
  if (LOOPMIX_SANITIZED) {
    GTEST_SKIP() << "the sanitizers' shadow memory leaves no room for a limit on the address space";
  }
  if (addressSpaceHeld() == 0) GTEST_SKIP() << "/proc/self/statm cannot be read here";
  const uint64_t room = 48 * MEBIBYTE;
  test_support::ForkedChild child([&]() -> int {
    // Measured in the child: a forked process may hold a few pages less than its parent (mappings
    // that are not inherited), which would leave more than the room under the limit.
    const uint64_t held = addressSpaceHeld();
    struct rlimit limit = {held + room, held + room};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 10;
    // An emulator (qemu-user) takes the call but keeps the limit off its own address space.
    struct rlimit taken = {};
    if (::getrlimit(RLIMIT_AS, &taken) != 0 || taken.rlim_cur != limit.rlim_cur) return 20;
    uint64_t free = freeMemoryBytes();
    if (free == 0 || free > held + room) return 11;
    if (LOOPMIX_PORTABLE_POSIX) return 0;
    // What this process held grew a little since it was measured, never by a mebibyte.
    if (free > room || free < room - MEBIBYTE) return 12;
    if (allocateZeroed(static_cast<uint32_t>(free / MEBIBYTE + 1), MEBIBYTE) != nullptr) return 13;
    void* half = allocateZeroed(static_cast<uint32_t>(free / 2), 1);
    if (half == nullptr) return 14;
    releaseBlock(half);
    return 0;
  });
  const int code = test_support::exitCode(child.wait());
  if (code == 20)
    GTEST_SKIP() << "the limit on the address space does not hold here (an emulator?)";
  EXPECT_EQ(code, 0)
      << "10: no limit set, 11: more than the limit, 12: not what the limit leaves, 13: a block "
         "beyond it had, 14: a block within it refused";
}

}  // namespace
}  // namespace platform
