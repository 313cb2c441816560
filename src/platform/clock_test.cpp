#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::ScopedEnvironment;

// SOURCE_DATE_EPOCH made only of digits is the time, whatever its length (taken modulo 2^64,
// which keeps the low bits the seed uses).
TEST(ClockTest, DigitsOnlyEpochIsTheTime) {
  struct Case {
    const char* epoch;
    uint64_t seconds;
  };
  const Case cases[] = {
      {"0", 0},
      {"1234", 1234},
      {"0000000000000000000000000000042", 42},  // leading zeros
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", 0},  // 2^64
      {"18446744073709551617", 1},
      {"1000000000000000000000000000065537", 4089650035136987137u},  // 10^33 + 65537 mod 2^64
  };
  for (const Case& c : cases) {
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", c.epoch);
    EXPECT_EQ(currentTimeSeconds(), c.seconds) << c.epoch;
  }
}

// Anything else is not a time: the clock gives the real one.
TEST(ClockTest, OtherEpochValuesAreIgnored) {
  const std::optional<std::string> values[] = {
      std::nullopt, "", " 12", "12 ", "+5", "-5", "12a", "0x10", "1.5", "１２",
  };
  for (const std::optional<std::string>& value : values) {
    ScopedEnvironment epoch("SOURCE_DATE_EPOCH", value);
    uint64_t before = static_cast<uint64_t>(std::time(nullptr));
    uint64_t seconds = currentTimeSeconds();
    uint64_t after = static_cast<uint64_t>(std::time(nullptr));
    EXPECT_GE(seconds, before) << value.value_or("(unset)");
    EXPECT_LE(seconds, after) << value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace platform
