// How a refusal of memory ends the run, seen from outside in a child process.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
