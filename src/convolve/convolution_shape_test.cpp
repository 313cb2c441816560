#include "convolve/convolution_shape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ShapeCase {
  const char* what;
  uint32_t size;
  uint32_t sampleCount;
  std::vector<WeightedOffset> entries;
  bool possible;
  int digits;
};

// Only the shape is worked out here; nothing is allocated.
const ShapeCase SHAPE_CASES[] = {
    {"size 1", 1, 7, {{0, 1}}, true, 1},
    {"a longer source", 1000, 1500, {{0, 1}}, true, 1},
    {"a shorter source", 1000, 10, {{0, 1}}, true, 1},
    // 30720 * 32768 is the largest sum one prime holds; the other sign counts on the other side.
    {"one digit at its limit", 1000, 1000, {{0, 30720}}, true, 1},
    {"two digits past it", 1000, 1000, {{0, 30721}}, true, 2},
    {"weights of both signs against both extremes", 1000, 1000, {{0, 30000}, {5, -720}}, true, 1},
    {"laps count against the limit", 1000, 2001, {{0, 10240}}, true, 1},  // 3 laps
    {"one more lap needs two digits", 1000, 3001, {{0, 10240}}, true, 2},
    // 100000000 laps: a fold of any 32-bit value, in two digits of 13 bits and a signed top.
    {"a fold that wraps", 1, 100000000, {{0, 65535}}, true, 3},
    // Weights past one prime's range at a value of 1 leave nothing to split.
    {"weights too heavy for any digit", 10, 10, {{0, 1006632961}}, false, 0},
    {"a loop past the longest transform",
     1u << 30,
     1u << 29,
     {{0, 1}, {(1u << 30) - 1, 1}},
     true,
     1},
    {"no samples", 10, 0, {{0, 1}}, false, 0},
    {"no passes", 10, 10, {}, false, 0},
};

TEST(ConvolutionShapeTest, TakesTheTransformOnlyWithinItsExactRange) {
  for (const ShapeCase& c : SHAPE_CASES) {
    ConvolutionShape shape = convolutionShape(
        kernelExtent(c.entries.data(), static_cast<uint32_t>(c.entries.size()), c.size),
        c.sampleCount, c.size, platform::Machine{});
    EXPECT_EQ(shape.possible, c.possible) << c.what;
    if (c.possible) {
      EXPECT_EQ(shape.digits, c.digits) << c.what;
      EXPECT_LE(shape.scratchBytes, uint64_t{32} * c.size) << c.what;
      EXPECT_LE(shape.log, MAX_TRANSFORM_LOG) << c.what;
    }
  }
}

}  // namespace
