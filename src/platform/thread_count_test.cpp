#include "platform/thread_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::ScopedEnvironment;

TEST(ThreadCountTest, TheSettingWinsWhenItIsAPositiveNumber) {
  struct Case {
    const char* setting;
    uint32_t processors;
    uint32_t threads;
  };
  const Case cases[] = {
      {nullptr, 8, 8},
      {"", 8, 8},
      {"1", 8, 1},
      {"2", 15, 2},
      {"32", 4, 32},  // more threads than processors is the user's choice
      {"0", 6, 6},
      {"000", 6, 6},
      {"007", 6, 7},
      {"-3", 6, 6},
      {"3x", 6, 6},
      {" 3", 6, 6},
      {"256", 6, MAX_THREADS},
      {"257", 6, MAX_THREADS},
      {"99999999999999999999999", 6, MAX_THREADS},
      {nullptr, 0, 1},
      {nullptr, 1000, MAX_THREADS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(threadCountFor(c.setting, c.processors), c.threads)
        << (c.setting == nullptr ? "unset" : c.setting) << " with " << c.processors;
  }
}

TEST(ThreadCountTest, ReadsTheEnvironmentAndTheProcessorsOfThisProcess) {
  uint32_t processors = availableProcessors();
  EXPECT_GE(processors, 1u);
  unsigned hardware = std::thread::hardware_concurrency();
  if (hardware > 0) {
    EXPECT_LE(processors, hardware);
  }
  {
    ScopedEnvironment setting("LOOPMIX_THREADS", std::string("3"));
    EXPECT_EQ(threadCount(), 3u);
  }
  {
    ScopedEnvironment setting("LOOPMIX_THREADS", std::nullopt);
    EXPECT_EQ(threadCount(), threadCountFor(nullptr, processors));
  }
}

}  // namespace
}  // namespace platform
