#include "convolve/circular_convolution.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ShapeCase {
  const char* what;
  uint32_t size;
  uint32_t sampleCount;
  std::vector<WeightedOffset> entries;
  bool possible;
  int log;
  int primes;
};

// Only the shape is worked out here; nothing is allocated.
const ShapeCase CASES[] = {
    {"a power of two is its own length", 1024, 5000, {{3, 1}}, true, 10, 1},
    {"size 1", 1, 7, {{0, 1}}, true, 0, 1},
    {"plain convolution of a longer source", 1000, 1500, {{0, 1}}, true, 11, 1},  // 1999 -> 2048
    {"plain convolution of a shorter source", 1000, 10, {{0, 1}}, true, 10, 1},   // 1009 -> 1024
    // 30720 * 32768 is the largest sum one prime holds.
    {"one prime at its limit", 1000, 1000, {{0, 30000}, {5, -720}}, true, 11, 1},
    {"two primes past it", 1000, 1000, {{0, 30000}, {5, -721}}, true, 11, 2},
    {"laps count against the limit", 1000, 2001, {{0, 10240}}, true, 11, 1},  // 3 laps
    {"one more lap needs two primes", 1000, 3001, {{0, 10240}}, true, 11, 2},
    {"the largest power of two", 1u << 26, 10, {{0, 1}}, true, 26, 1},
    {"too long a transform", (1u << 26) + 1, 10, {{0, 1}}, false, 0, 0},
    {"sums past two primes", 1, 4000000000u, {{0, 65535}}, false, 0, 0},
    // Weights whose magnitudes add up past 2^64 must not wrap round to a small total.
    {"a total weight past 2^64", 1000, 1000, {{0, INT64_MAX}, {1, INT64_MAX}, {2, 2}}, false, 0, 0},
    {"the most negative weight", 1000, 1000, {{0, INT64_MIN}}, false, 0, 0},
    // 1025 cells need 4096 places: 32 KiB is within 8 times the cells, 36 KiB is not.
    {"one prime fits the memory allowance", 1025, 1025, {{0, 1}}, true, 12, 1},
    {"two primes do not", 1025, 1025, {{0, 40000}}, false, 12, 2},
    {"no samples", 10, 0, {{0, 1}}, false, 0, 0},
    {"no passes", 10, 10, {}, false, 0, 0},
};

TEST(ConvolutionShapeTest, TakesTheTransformOnlyWithinItsExactRangeAndMemory) {
  for (const ShapeCase& c : CASES) {
    ConvolutionShape shape = convolutionShape(
        c.entries.data(), static_cast<uint32_t>(c.entries.size()), c.sampleCount, c.size);
    EXPECT_EQ(shape.possible, c.possible) << c.what;
    if (c.primes != 0) {
      EXPECT_EQ(shape.log, c.log) << c.what;
      EXPECT_EQ(shape.primeCount, c.primes) << c.what;
    }
  }
}

}  // namespace
