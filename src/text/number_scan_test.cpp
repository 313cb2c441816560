#include "text/number_scan.h"

#include <gtest/gtest.h>

namespace {

struct ScanCase {
  const char* text;
  uint64_t maximum;
  ScanResult result;
  uint64_t value;  // what the variable holds afterwards; it starts at 77
};

// Option numbers are read like the C library's unsigned scan, except that a number that does not
// fit is reported instead of wrapping.
const ScanCase CASES[] = {
    {"50", 65535, ScanResult::OK, 50},
    {"12X", 65535, ScanResult::OK, 12},           // digits up to the first non-digit
    {"  7", 65535, ScanResult::OK, 7},            // leading blanks skipped
    {"+5", 65535, ScanResult::OK, 5},             // a plus sign is allowed
    {"0", 65535, ScanResult::OK, 0},              // zero is a number (the caller rejects it)
    {"65535", 65535, ScanResult::OK, 65535},      // the largest that fits
    {"65536", 65535, ScanResult::TOO_LARGE, 77},  // one past it
    {"000000000000000000000000012", 65535, ScanResult::OK, 12},  // leading zeros do not overflow
    {"99999999999999999999999", 65535, ScanResult::TOO_LARGE, 77},
    {"1073741823", 1073741823, ScanResult::OK, 1073741823},
    {"1073741824", 1073741823, ScanResult::TOO_LARGE, 77},
    {"18446744073709551615", UINT64_MAX, ScanResult::OK, UINT64_MAX},
    {"18446744073709551616", UINT64_MAX, ScanResult::TOO_LARGE, 77},
    {"-1", 65535, ScanResult::TOO_LARGE, 77},  // negative never fits an unsigned setting
    {"", 65535, ScanResult::NO_NUMBER, 77},    // nothing: the setting stays
    {"X", 65535, ScanResult::NO_NUMBER, 77},
    {"+", 65535, ScanResult::NO_NUMBER, 77},
    {"- 1", 65535, ScanResult::NO_NUMBER, 77},
};

TEST(ScanUnsignedTest, ReadsBlanksASignAndDigitsAndTellsWhatDoesNotFit) {
  for (const ScanCase& c : CASES) {
    uint64_t value = 77;
    EXPECT_EQ(scanUnsigned(c.text, c.maximum, &value), c.result) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

}  // namespace
