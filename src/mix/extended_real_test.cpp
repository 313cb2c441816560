#include "mix/extended_real.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "mix/mix_buffer.h"
#include "mix/normalize_gain.h"

namespace {

// Where long double is the x87 extended format, its own arithmetic is the reference that the
// integer steps must equal; elsewhere there is nothing to compare with.
constexpr bool X87_EXTENDED =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::radix == 2;
constexpr const char* NOT_X87 =
    "long double is not the x87 extended format here; the integer steps are checked on x86";

long double asLongDouble(ExtendedReal value) {
  return std::ldexp(static_cast<long double>(value.mantissa), value.exponent);
}

TEST(ExtendedRealTest, RoundsToNearestWithTiesToEven) {
  // (2^63 + 1) * 3 = 3 * 2^63 + 3 has 65 bits: the dropped last bit is a half, and the odd
  // mantissa rounds up to even; (2^63 + 2) * 3 drops a 0 and is exact.
  EXPECT_EQ(extendedProduct(ExtendedReal{(uint64_t{1} << 63) | 1u, -1}, 3),
            (ExtendedReal{0xC000000000000002u, 0}));
  EXPECT_EQ(extendedProduct(ExtendedReal{(uint64_t{1} << 63) | 2u, -1}, 3),
            (ExtendedReal{0xC000000000000003u, 0}));
  // 2 / 3 = 0.1010... : the 65th bit is 1 and more follow, so it rounds up.
  EXPECT_EQ(extendedQuotient(2, 3), (ExtendedReal{0xAAAAAAAAAAAAAAABu, -64}));
  EXPECT_EQ(extendedQuotient(1, 4), (ExtendedReal{uint64_t{1} << 63, -65}));
  // 1 / 71119 has a one and then only zeros in the 16 bits after its first 64, and a remainder
  // beyond them: above the half, so it rounds up although the mantissa is even.
  EXPECT_EQ(extendedQuotient(1, 71119), (ExtendedReal{0xEBE747273F171769u, -80}));
  if (X87_EXTENDED) {
    EXPECT_EQ(asLongDouble(extendedQuotient(1, 71119)), 1.0L / 71119.0L);
  }
  // To single precision: a half below 24 bits goes to the even neighbour, up (carrying out of
  // the top) or down.
  EXPECT_EQ(toSingle(ExtendedReal{0xFFFFFF8000000000u, 0}), std::ldexp(1.0f, 64));
  EXPECT_EQ(toSingle(ExtendedReal{0xFFFFFE8000000000u, 0}), std::ldexp(16777214.0f, 40));
  EXPECT_EQ(toSingle(ExtendedReal{0xFFFFFE8000000001u, 0}), std::ldexp(16777215.0f, 40));
  EXPECT_EQ(wholePart(ExtendedReal{0xC000000000000000u, -62}), 3u);
  EXPECT_EQ(wholePart(extendedQuotient(0, 7)), 0u);
  // 1.5 less 0.5: exact.
  EXPECT_EQ(extendedDifference(1.5f, 0.5), (ExtendedReal{uint64_t{1} << 63, -63}));
}

// Every random offset: each of the 65536 words as a fraction of loops of many sizes, against the
// x87 arithmetic that the offsets are defined by.
TEST(ExtendedRealTest, RandomOffsetsEqualTheExtendedFormatForEveryWord) {
  if (!X87_EXTENDED) GTEST_SKIP() << NOT_X87;
  std::vector<uint32_t> sizes = {1,     2,      3,       5,        7,          97,
                                 997,   4369,   10240,   44100,    65521,      65535,
                                 65536, 196605, 1000003, 16777213, 1073741789, 1073741823};
  for (int k = 2; k <= 30; ++k) {
    uint32_t power = uint32_t{1} << k;
    for (uint32_t size : {power - 1, power, power + 1}) {
      if (size <= 1073741823) sizes.push_back(size);
    }
  }
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    ExtendedReal fraction = wordFraction(static_cast<uint16_t>(word));
    ASSERT_EQ(fraction, extendedQuotient(word, 65535)) << "word " << word;
    long double reference = static_cast<long double>(word) / 65535.0L;
    ASSERT_EQ(asLongDouble(fraction), reference) << "word " << word;
    for (uint32_t size : sizes) {
      uint32_t expected = static_cast<uint32_t>(static_cast<long double>(size) * reference);
      ASSERT_EQ(wholePart(extendedProduct(fraction, size)), expected)
          << "word " << word << ", size " << size;
      ASSERT_EQ(randomOffset(static_cast<uint16_t>(word), size), expected)
          << "word " << word << ", size " << size;
    }
  }
}

// The quick way to a random offset takes the rounded steps' result on every processor: every word
// against sizes of all kinds, those that share factors with 65535 (whose products are often whole)
// among them.
TEST(ExtendedRealTest, RandomOffsetsTakeTheRoundedStepsWhole) {
  const uint32_t sizes[] = {1,     2,     3,      5,      17,       257,        4369,       10240,
                            65535, 65536, 196605, 441000, 16777216, 1073741823, 4294967295u};
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    ExtendedReal fraction = wordFraction(static_cast<uint16_t>(word));
    for (uint32_t size : sizes) {
      ASSERT_EQ(randomOffset(static_cast<uint16_t>(word), size),
                wholePart(extendedProduct(fraction, size)))
          << "word " << word << ", size " << size;
    }
  }
}

// The extended format's gain: full scale over an extreme, rounded to single precision; less the
// margin, rounded again; each cell times it, truncated.
float referenceGain(uint32_t magnitude) {
  float candidate = static_cast<float>(2147483647.0L / static_cast<long double>(magnitude));
  return static_cast<float>(static_cast<long double>(candidate) - static_cast<long double>(0.01));
}

TEST(ExtendedRealTest, GainsAndScaledCellsEqualTheExtendedFormat) {
  if (!X87_EXTENDED) GTEST_SKIP() << NOT_X87;
  std::vector<uint32_t> magnitudes = {
      1,     2,      3,       7,        999,      1000,     1001,       10000,      65535,
      65536, 500000, 1000000, 16777215, 16777216, 16777217, 2147483646, 2147483647, 2147483648u};
  std::mt19937 random(2024);
  for (int i = 0; i < 20000; ++i) magnitudes.push_back(random() % 2147483648u + 1);
  for (int bits = 1; bits <= 31; ++bits) {
    magnitudes.push_back(static_cast<uint32_t>(random() >> (32 - bits)) | 1u);
  }
  for (uint32_t magnitude : magnitudes) {
    float candidate = toSingle(extendedQuotient(2147483647, magnitude));
    ASSERT_EQ(candidate, static_cast<float>(2147483647.0L / static_cast<long double>(magnitude)))
        << "magnitude " << magnitude;
    ASSERT_EQ(toSingle(extendedDifference(candidate, 0.01)), referenceGain(magnitude))
        << "magnitude " << magnitude;
  }

  // Cells at and around the extremes, and at random, in buffers whose extreme sets the gain.
  const std::vector<int32_t> edges = {0,     1,     -1,         2,           -2,
                                      3,     -3,    2147483647, -2147483647, 1000,
                                      -1000, 65535, -65536,     12345678,    -12345678};
  for (size_t round = 0; round < 300; ++round) {
    uint32_t magnitude = round < 18 ? magnitudes[round] : magnitudes[random() % magnitudes.size()];
    // The extreme that sets the gain, on either side; 2^31 only as -2147483648.
    int64_t signedExtreme =
        round % 2 == 0 && magnitude < 2147483648u ? int64_t{magnitude} : -int64_t{magnitude};
    int32_t extreme = static_cast<int32_t>(signedExtreme);
    std::vector<int32_t> cells = {extreme};
    for (int32_t edge : edges) {
      if (static_cast<int64_t>(std::llabs(edge)) <= magnitude) cells.push_back(edge);
    }
    for (int i = 0; i < 200; ++i) {
      int64_t value =
          static_cast<int64_t>(random() % (uint64_t{magnitude} * 2 + 1)) - int64_t{magnitude};
      if (value >= -2147483647) cells.push_back(static_cast<int32_t>(value));
    }
    MixBuffer buffer(static_cast<uint32_t>(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i) buffer.cells[i] = cells[i];
    normalizeGain(buffer);
    float gain = referenceGain(magnitude);
    for (size_t i = 0; i < cells.size(); ++i) {
      int64_t expected =
          static_cast<int64_t>(static_cast<long double>(cells[i]) * static_cast<long double>(gain));
      expected = std::clamp<int64_t>(expected, -2147483647, 2147483647);
      ASSERT_EQ(buffer.cells[i], expected) << "cell " << cells[i] << ", magnitude " << magnitude;
    }
  }
}

}  // namespace
