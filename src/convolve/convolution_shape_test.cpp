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
    // Past 2^26 places no transform of the whole loop is allowed for; only the cells that the
    // sums never reach leave memory for one.
    {"a long loop whose sums reach nearly every cell",
     100000000,
     26460000,
     {{0, 1}, {33000000, 1}, {66000000, -1}},
     false,
     0},
    {"a long loop under a short kernel", 100000000, 26460000, {{0, 1}, {65536, -1}}, true, 1},
    {"no samples", 10, 0, {{0, 1}}, false, 0},
    {"no passes", 10, 10, {}, false, 0},
};

TEST(ConvolutionShapeTest, TakesTheTransformOnlyWithinItsExactRange) {
  for (const ShapeCase& c : SHAPE_CASES) {
    const KernelExtent kernel =
        kernelExtent(c.entries.data(), static_cast<uint32_t>(c.entries.size()), c.size);
    ConvolutionShape shape = convolutionShape(kernel, c.sampleCount, c.size, platform::Machine{});
    EXPECT_EQ(shape.possible, c.possible) << c.what;
    if (c.possible) {
      EXPECT_EQ(shape.digits, c.digits) << c.what;
      EXPECT_LE(shape.scratchBytes, uint64_t{32} * c.size) << c.what;
      EXPECT_LE(shape.scratchBytes, convolutionAllowance(kernel, c.sampleCount, c.size)) << c.what;
      EXPECT_LE(shape.log, MAX_TRANSFORM_LOG) << c.what;
    }
  }
}

// Judged by the cells alone, as before the offsets are known, a long loop may still take a
// transform that the job's own kernel leaves no memory for.
TEST(ConvolutionShapeTest, TheCellsBoundAllowsWhatTheJobsBoundRefuses) {
  const std::vector<WeightedOffset> entries = {{0, 1}, {33000000, 1}, {66000000, -1}};
  const KernelExtent kernel = kernelExtent(entries.data(), 3, 100000000);
  EXPECT_FALSE(convolutionShape(kernel, 26460000, 100000000, platform::Machine{}).possible);
  EXPECT_TRUE(convolutionShape(kernel, 26460000, 100000000, platform::Machine{}, MAX_TRANSFORM_LOG,
                               MemoryBound::CELLS)
                  .possible);
}

// What one transform of the whole loop would take, where it is at most 2^26 places: two arrays
// of the plain convolution's length and a word a cell; or the runs' own memory with the cells
// out of the kernel's reach, whichever is more, and never past eight times the cells.
TEST(ConvolutionShapeTest, TheAllowanceIsWhatTheSimplerWaysWouldTake) {
  struct AllowanceCase {
    const char* what;
    uint32_t size;
    uint32_t sampleCount;
    uint32_t span;
    uint32_t entries;
    uint64_t bytes;
  };
  const AllowanceCase cases[] = {
      // 1000 + 1000 - 1 places: a transform of 2048.
      {"a loop of a power of two's length or not", 1000, 5000, 1000, 40, 2 * 2048 * 4 + 4000},
      {"a power of two: its own length", 1024, 5000, 1024, 40, 2 * 1024 * 4 + 4096},
      // A loop of 2^26 cells would be its own transform; one more makes 2^27 places, past 2^26,
      // and the fold for the runs is 8 bytes a cell.
      {"a loop of 2^26 cells: its own transform", 1u << 26, 1u << 27, 1u << 26, 40,
       uint64_t{12} << 26},
      {"past 2^26, folded for the runs", (1u << 26) + 1, 1u << 27, 1u << 26, 40,
       8 * ((uint64_t{1} << 26) + 1)},
      // A source shorter than half the loop: the runs need nothing, the cells beyond reach count.
      {"past 2^26, the cells beyond reach", 100000000, 26000000, 65537, 40,
       (100000000ull - 26065536ull) * 4},
      {"past 2^26, every cell reached", 100000000, 26000000, 90000000, 40, 0},
  };
  for (const AllowanceCase& c : cases) {
    KernelExtent kernel;
    kernel.span = c.span;
    kernel.entryCount = c.entries;
    EXPECT_EQ(convolutionAllowance(kernel, c.sampleCount, c.size), c.bytes) << c.what;
  }
}

}  // namespace
