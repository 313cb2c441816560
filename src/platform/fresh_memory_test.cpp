// Bringing memory in never changes what it holds: a fresh block stays zeros, a block whose bytes
// hold values keeps them, on the calling thread alone and shared over threads, and the bytes
// reported as brought in add up to the block's, whatever its last region's size.
#include "platform/fresh_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/worker_pool.h"

namespace {

using platform::Machine;
using platform::TOUCH_REGION_BYTES;

struct Case {
  uint32_t threads;
  bool keep;
};

class FreshMemoryTest : public ::testing::TestWithParam<Case> {};

TEST_P(FreshMemoryTest, BlockHoldsWhatItHeldAndEveryByteIsCounted) {
  const Case c = GetParam();
  platform::WorkerPool pool(c.threads);
  const Machine machine{&pool, {}};
  // Three whole regions and a part of one, the last page a part of one too.
  const uint64_t bytes = 3 * TOUCH_REGION_BYTES + 5000;
  std::vector<unsigned char> block(bytes);
  for (uint64_t i = 0; i < bytes; ++i) {
    block[i] = c.keep ? static_cast<unsigned char>(i * 7 + 1) : 0;
  }
  uint64_t counted = 0;
  platform::bringInBySections(
      block.data(), bytes, machine, [&](uint64_t broughtIn) { counted += broughtIn; }, c.keep);
  EXPECT_EQ(counted, bytes);
  for (uint64_t i = 0; i < bytes; ++i) {
    const unsigned char expected = c.keep ? static_cast<unsigned char>(i * 7 + 1) : 0;
    ASSERT_EQ(block[i], expected) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(ThreadsAndContent, FreshMemoryTest,
                         ::testing::Values(Case{1, false}, Case{1, true}, Case{4, false},
                                           Case{4, true}));

}  // namespace
