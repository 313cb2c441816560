#include "driver/memory_line.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryLineTest, WholeKilobytesWithoutPadding) {
  struct Case {
    uint64_t bytes;
    const char* line;
  };
  const Case cases[] = {
      {0, "  ** 0Kbytes available **\n"},
      {1023, "  ** 0Kbytes available **\n"},  // rounded down
      {1024, "  ** 1Kbytes available **\n"},
      {655360, "  ** 640Kbytes available **\n"},
      {5ull << 30, "  ** 5242880Kbytes available **\n"},  // beyond 4 GB, not cut to 32 bits
      {UINT64_MAX, "  ** 18014398509481983Kbytes available **\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(memoryLine(c.bytes), c.line) << c.bytes;
}

}  // namespace
