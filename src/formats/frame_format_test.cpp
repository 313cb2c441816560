/*
 * Checks that frames of raw sample bytes become mono 16-bit samples by one rule: the channels are
 * averaged, then the mean is brought to 16 bits. Fixed cases carry results worked by hand, and
 * long pseudo-random runs are compared with the rule computed again in scalar code. Both pass
 * through one helper, which decodes the same bytes with the portable kernels and then with the
 * vector kernels this processor can run, and expects equal samples. Separate tests check which
 * kernel table is picked and how many bytes a frame takes.
 */
#include "formats/frame_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/sound_bytes.h"

namespace {

using test_support::Bytes;
using test_support::floats32;
using test_support::floats64;
using test_support::le16s;
using test_support::le24s;
using test_support::le32s;

constexpr SampleEncoding U8 = SampleEncoding::UNSIGNED_8;
constexpr SampleEncoding S16 = SampleEncoding::SIGNED_16;
constexpr SampleEncoding S24 = SampleEncoding::SIGNED_24;
constexpr SampleEncoding S32 = SampleEncoding::SIGNED_32;
constexpr SampleEncoding F32 = SampleEncoding::FLOAT_32;
constexpr SampleEncoding F64 = SampleEncoding::FLOAT_64;
constexpr SampleEncoding ACC = SampleEncoding::ACCUMULATOR_32;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN32 = std::numeric_limits<float>::quiet_NaN();

// One row of a case table. The bytes in frames should make up whole frames of format, because
// decoded() drops a remainder. Comparing samples as a vector checks the number of frames as well
// as their values.
struct DecodeCase {
  const char* what;
  FrameFormat format;
  Bytes frames;
  std::vector<int16_t> samples;
};

// Every kernel table this program has built in that this processor runs: each must decode as the
// rule says.
std::vector<const FrameKernels*> kernelTables() {
  // The portable table stays first: decoded() takes the front entry's samples as the reference for
  // the others.
  std::vector<const FrameKernels*> tables = {&portableFrameKernels()};
  if (sse2FrameKernels() != nullptr) tables.push_back(sse2FrameKernels());
  // A non-null AVX2 table only says that the code was built. Its instructions would fault on a
  // processor without AVX2, so the processor is asked too; SSE2 needs no such question, since
  // every x86-64 processor has it.
  if (avx2FrameKernels() != nullptr && platform::VectorUnits::ofProcessor().avx2) {
    tables.push_back(avx2FrameKernels());
  }
  return tables;
}

// The frames decoded by every kernel table; the samples of the first, once all agree.
std::vector<int16_t> decoded(const FrameFormat& format, const Bytes& bytes) {
  // Integer division gives the frames held in full: 12 bytes of 24-bit stereo at 6 bytes a frame
  // are 2 frames. Empty input gives 0 frames and an empty result.
  const uint32_t count = static_cast<uint32_t>(bytes.size()) / format.frameBytes();
  std::vector<int16_t> first;
  for (const FrameKernels* kernels : kernelTables()) {
    // A fresh vector for each table, so that samples one kernel failed to write cannot be hidden
    // by those of the table before.
    std::vector<int16_t> samples(count);
    decodeFrames(format, bytes.data(), count, samples.data(), *kernels);
    if (kernels == kernelTables().front()) {
      first = samples;
    } else {
      // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
      // stand in a function that returns one. The remaining tables are still compared after a
      // mismatch.
      EXPECT_EQ(samples, first) << "kernel table " << kernels;
    }
  }
  return first;
}

TEST(FrameFormat, DecodesEachEncodingByTheAveragingRule) {
  // The mean is truncated toward zero before any scaling, so three channels of 100, 200 and 301
  // sum to 601 and give 200, and their negatives give -200, not -201.
  const DecodeCase cases[] = {
      {"8-bit mono: 128 is silence, scaled by 256",
       {U8, 1},
       {0, 128, 255, 127},
       {-32768, 0, 32512, -256}},
      {"8-bit stereo (118, 108): (-10 - 20) / 2 = -15, then * 256", {U8, 2}, {118, 108}, {-3840}},
      {"8-bit stereo (127, 128): -1 / 2 truncates to 0 before the scaling",
       {U8, 2},
       {127, 128},
       {0}},
      {"8-bit, three channels of 127: -3 / 3 = -1", {U8, 3}, {127, 127, 127}, {-256}},
      {"8-bit stereo extremes", {U8, 2}, {0, 0, 255, 255}, {-32768, 32512}},
      {"16-bit mono passes unchanged",
       {S16, 1},
       le16s({-32768, -1, 0, 1, 32767}),
       {-32768, -1, 0, 1, 32767}},
      {"16-bit stereo (-3, 0): -3 / 2 truncates toward zero", {S16, 2}, le16s({-3, 0}), {-1}},
      {"16-bit stereo (32767, 32767): the sum is 32-bit", {S16, 2}, le16s({32767, 32767}), {32767}},
      {"16-bit stereo (-32768, -32768)", {S16, 2}, le16s({-32768, -32768}), {-32768}},
      {"16-bit, three channels", {S16, 3}, le16s({100, 200, 301, -100, -200, -301}), {200, -200}},
      {"accumulator: the upper 16 bits, rounded toward minus infinity",
       {ACC, 1},
       le32s({0x7FFFFFFF, INT32_MIN, -1, 65535, -65537, 0x00010000}),
       {32767, -32768, -1, 0, -2, 1}},
  };
  for (const DecodeCase& c : cases) {
    // The label is attached to failures inside decoded() too, so a disagreement between tables
    // also names its case.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decoded(c.format, c.frames), c.samples);
  }
}

// Wider values are averaged at full precision, then brought to 16 bits by rounding to the nearest,
// halves upward, and held within the range.
TEST(FrameFormat, NarrowsWiderValuesByTheRoundingRule) {
  // Two roundings follow each other for integers, and their order shows. The 24-bit pair (-255,
  // -2) sums to -257, truncates to -128, and (-128 + 128) >> 8 is 0; rounding the mean down first
  // would give -129 and then -1.
  const DecodeCase cases[] = {
      {"24-bit mono: a low byte of 0 is the 16-bit value exactly",
       {S24, 1},
       le24s({0x123400, -0x123400, 0, 0x7FFF00, -0x800000}),
       {0x1234, -0x1234, 0, 32767, -32768}},
      {"24-bit mono: halves go up, the rest to the nearest",
       {S24, 1},
       le24s({127, 128, -128, -129, 383, 384, -384, -385}),
       {0, 1, 0, -1, 1, 2, -1, -2}},
      {"24-bit mono: the largest value rounds past 32767 and is held",
       {S24, 1},
       le24s({0x7FFFFF, 0x7FFF7F, 0x7FFF80}),
       {32767, 32767, 32767}},
      {"24-bit stereo: the average truncates, then rounds",
       {S24, 2},
       le24s({1, 0, 255, 2, -255, -2, -257, -2}),
       {0, 1, 0, -1}},
      {"24-bit stereo (256, 512): the average 1.5 steps rounds to 2, where 16-bit (1, 2) gives 1",
       {S24, 2},
       le24s({256, 512}),
       {2}},
      {"24-bit stereo extremes: the sum needs 25 bits",
       {S24, 2},
       le24s({0x7FFFFF, 0x7FFFFF, -0x800000, -0x800000}),
       {32767, -32768}},
      {"24-bit, three channels", {S24, 3}, le24s({100, 200, 301, -384, -384, -383}), {1, -1}},
      {"32-bit mono",
       {S32, 1},
       le32s({0x12340000, INT32_MAX, INT32_MIN, 32768, -32768, -32769, 0x7FFF7FFF}),
       {0x1234, 32767, -32768, 1, 0, -1, 32767}},
      {"32-bit stereo: the sum is 64-bit",
       {S32, 2},
       le32s({INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, 1, 65535}),
       {32767, -32768, 1}},
      {"32-bit, five channels", {S32, 5}, le32s({65536, 65536, 65536, 65536, 65537}), {1}},
      {"float mono: 1.0 is 32768, held at 32767",
       {F32, 1},
       floats32({0.0f, 0.5f, 1.0f, -1.0f, 1000.0f / 32768, -0.25f, 2.0f, -3.0f}),
       {0, 16384, 32767, -32768, 1000, -8192, 32767, -32768}},
      {"float mono: halves of a step go up",
       {F32, 1},
       floats32({1.0f / 65536, -1.0f / 65536, -3.0f / 65536, 3.0f / 65536, 0.00001f}),
       {1, 0, -1, 2, 0}},
      {"float mono: NaN is 0, infinities go to the ends",
       {F32, 1},
       floats32({NAN32, INF, -INF, -NAN32}),
       {0, 32767, -32768, 0}},
      {"float stereo: the mean in double precision",
       {F32, 2},
       floats32({1.0f / 32768, 2.0f / 32768, 0.5f, 0.25f, 1.0f, 1.0f}),
       {2, 12288, 32767}},
      {"float stereo: a NaN counts as 0, opposite infinities give 0",
       {F32, 2},
       floats32({NAN32, 0.5f, INF, -INF, INF, 0.5f}),
       {8192, 0, 32767}},
      {"double mono: the value just below a half step stays below",
       {F64, 1},
       floats64({0.49999999999999994 / 32768, -0.5 / 32768, -0.50000000000000011 / 32768,
                 32766.5 / 32768, 1e300, -1e300}),
       {0, 0, -1, 32767, 32767, -32768}},
      {"double stereo", {F64, 2}, floats64({0.25, 0.5, -1.0, 1.0}), {12288, 0}},
      {"double, three channels: NaN counts as 0",
       {F64, 3},
       floats64({std::nan(""), 0.75, 0.75}),
       {16384}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decoded(c.format, c.frames), c.samples);
  }
}

// Runs of frames of every length around the vector loops' eight, with the extremes among random
// values, against the rule worked frame by frame.
TEST(FrameFormat, LongRunsDecodeFrameByFrame) {
  // A fixed seed makes the generator give the same values on each run, so a failure can be
  // repeated.
  std::mt19937 random(8);
  for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
    // The stereo 16-bit vector loop takes eight frames a round: 7 leaves all to the plain loop, 8
    // and 1000 leave it nothing, and 1031 leaves it 7.
    for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 1000u, 1031u}) {
      std::vector<int16_t> values(uint64_t{count} * channels);
      for (int16_t& v : values) v = static_cast<int16_t>(random());
      // Needs four values, so the shortest runs stay random. In stereo these make two frames,
      // (-32768, -32768) and (32767, 32767), whose sums do not fit 16 bits.
      if (values.size() >= 4) {
        values[0] = -32768;
        values[1] = -32768;
        values[2] = 32767;
        values[3] = channels == 2 ? 32767 : -1;
      }
      std::vector<int16_t> expected(count);
      for (uint32_t i = 0; i < count; ++i) {
        int32_t sum = 0;
        for (uint16_t c = 0; c < channels; ++c) sum += values[i * channels + c];
        // Signed division truncates toward zero, which the SSE2 loop matches by adding the sign
        // bit before its shift: for -3, (-3 + 1) >> 1 is -1, as is -3 / 2.
        expected[i] = static_cast<int16_t>(sum / int32_t{channels});
      }
      EXPECT_EQ(decoded({S16, channels}, le16s(values)), expected)
          << channels << " channels, " << count << " frames";
    }
  }
}

TEST(FrameFormat, SumsWideFramesIn32Bits) {
  // 257 channels of byte 0 sum to -32896, beyond 16 bits; the average is still -128.
  EXPECT_EQ(decoded({U8, 257}, Bytes(257, 0)), std::vector<int16_t>{-32768});
  // 300 channels of 127 sum to 38100, past 32767, yet the average is 127 and the sample 127 * 256
  // = 32512.
  EXPECT_EQ(decoded({U8, 300}, Bytes(300, 255)), std::vector<int16_t>{32512});
  // The widest frame there is: 65535 channels of -32768 or of 32767.
  Bytes lowest;
  Bytes highest;
  // Little-endian bytes of -32768 and 32767. The sums, -2147450880 and 2147385345, only just fit a
  // signed 32-bit integer.
  for (int i = 0; i < 65535; ++i) {
    lowest.insert(lowest.end(), {0x00, 0x80});
    highest.insert(highest.end(), {0xFF, 0x7F});
  }
  EXPECT_EQ(decoded({S16, 65535}, lowest), std::vector<int16_t>{-32768});
  EXPECT_EQ(decoded({S16, 65535}, highest), std::vector<int16_t>{32767});
}

// The rounding rule worked out on its own, in long double: the average of the channels (truncated
// for integers), scaled to 16-bit steps, floor(v + 1/2), held within the range.
int16_t ruleOf(long double scaled) {
  // The wider type matters just below a half: 0.49999999999999994 + 0.5 rounds to 1 in double
  // precision, and the floor would then be a step too high. Halves go up on both sides of zero, so
  // 1.5 gives 2 and -1.5 gives -1.
  const long double rounded = std::floor(scaled + 0.5L);
  // Held before the cast, since converting an out-of-range value to int16_t is undefined.
  // Infinities end at the limits, but a NaN would pass through the clamp, so callers must replace
  // it first.
  return static_cast<int16_t>(std::clamp(rounded, -32768.0L, 32767.0L));
}

// Runs of frames of every length around the vector loops' sizes, of random values with the
// extremes among them, in every wider encoding of one and two channels (the kernels' cases) and
// three (the general loop), against the rule worked frame by frame.
TEST(FrameFormat, LongRunsOfWiderValuesDecodeFrameByFrame) {
  std::mt19937 random(24);
  for (uint16_t channels : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
    // The 24-bit loops start only when spare bytes follow a round. With AVX2, 17 stereo frames
    // make one round and 16 make none, while mono needs 18, so there only 1000 and 1031 reach the
    // vector code.
    for (uint32_t count : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 1000u, 1031u}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(count) + " frames");
      const size_t values = size_t{count} * channels;
      std::vector<int32_t> integers(values);
      std::vector<float> reals(values);
      for (size_t i = 0; i < values; ++i) {
        integers[i] = static_cast<int32_t>(random());
        // The range goes a little beyond full scale so that some random values must be held at the
        // ends.
        reals[i] = std::uniform_real_distribution<float>(-1.1f, 1.1f)(random);
      }
      // The last two are edges in both widths: 0x7FFF8000 is 32767.5 steps, which rounds to 32768
      // and is held at 32767, and 0x00008000 is exactly half a step, which goes up to 1.
      const int32_t extremes[] = {INT32_MIN, INT32_MAX, INT32_MIN, -1, 0x7FFF8000, 0x00008000};
      for (size_t i = 0; i < values && i < 6; ++i) integers[i] = extremes[i];
      // Values at the edges of the rounding and the range, spread over the vector loops' lanes.
      const float step = 1.0f / 32768;
      const float specials[] = {NAN32,
                                INF,
                                -INF,
                                0.5f * step,
                                -0.5f * step,
                                -1.5f * step,
                                1.0f,
                                -1.0f,
                                (0.5f - 0x1p-25f) * step,
                                32766.5f * step,
                                -32768.5f * step,
                                1e-40f,
                                3e38f,
                                -0.0f,
                                2.5f * step};
      // Five shares no factor with the lane counts, so the specials move through the lanes:
      // indices 2, 7, 12, 17 fall in lanes 2, 7, 4, 1 of eight. Being five apart, two never meet
      // in a frame of at most three channels; opposite infinities are summed in the fixed cases
      // instead.
      for (size_t i = 2, k = 0; i < values; i += 5, ++k)
        reals[i] = specials[k % std::size(specials)];
      std::vector<int32_t> low24(values);
      for (size_t i = 0; i < values; ++i) low24[i] = integers[i] >> 8;  // the 24-bit values
      std::vector<int16_t> expected24(count);
      std::vector<int16_t> expected32(count);
      std::vector<int16_t> expectedFloat(count);
      for (uint32_t f = 0; f < count; ++f) {
        int64_t sum24 = 0;
        int64_t sum32 = 0;
        double sumFloat = 0;
        for (uint16_t c = 0; c < channels; ++c) {
          sum24 += low24[f * channels + c];
          sum32 += integers[f * channels + c];
          const float value = reals[f * channels + c];
          sumFloat += std::isnan(value) ? 0.0 : value;  // a NaN counts as 0
        }
        // The division by channels is done in integers, inside the cast, to keep the truncation: a
        // stereo sum of -257 gives -128 and then 0, where an exact -128.5 would give -1.
        expected24[f] = ruleOf(static_cast<long double>(sum24 / channels) / 256);
        expected32[f] = ruleOf(static_cast<long double>(sum32 / channels) / 65536);
        const double mean = sumFloat / channels;  // NaN only from opposite infinities
        expectedFloat[f] = std::isnan(mean) ? 0 : ruleOf(static_cast<long double>(mean) * 32768);
      }
      EXPECT_EQ(decoded({S24, channels}, le24s(low24)), expected24);
      EXPECT_EQ(decoded({S32, channels}, le32s(integers)), expected32);
      EXPECT_EQ(decoded({F32, channels}, floats32(reals)), expectedFloat);
      // Widening a float to double is exact, so the samples expected of the floats hold for the
      // doubles as well.
      std::vector<double> doubles(reals.begin(), reals.end());
      EXPECT_EQ(decoded({F64, channels}, floats64(doubles)), expectedFloat);
    }
  }
}

TEST(FrameFormat, SumsWideFramesIn64Bits) {
  // The widest frame there is: 65535 channels of the lowest or the highest value.
  const std::vector<int32_t> lowest(65535, INT32_MIN);
  // 65535 times INT32_MIN is -140735340871680, far beyond 32 bits, and even the 24-bit sums below
  // overflow them.
  const std::vector<int32_t> highest(65535, INT32_MAX);
  EXPECT_EQ(decoded({S32, 65535}, le32s(lowest)), std::vector<int16_t>{-32768});
  EXPECT_EQ(decoded({S32, 65535}, le32s(highest)), std::vector<int16_t>{32767});
  EXPECT_EQ(decoded({S24, 65535}, le24s(std::vector<int32_t>(65535, -0x800000))),
            std::vector<int16_t>{-32768});
  EXPECT_EQ(decoded({F64, 65535}, floats64(std::vector<double>(65535, 0.5))),
            std::vector<int16_t>{16384});
}

// The vector units pick the table; without them the portable one decodes.
TEST(FrameFormat, TheVectorUnitsPickTheKernels) {
  // Only the addresses of the tables are compared and no kernel runs, so the AVX2 choice can be
  // checked on a processor without AVX2.
  EXPECT_EQ(&frameKernels(platform::VectorUnits{}), &portableFrameKernels());
  const FrameKernels* sse2 = sse2FrameKernels();
  EXPECT_EQ(&frameKernels(platform::VectorUnits{true, false}),
            sse2 != nullptr ? sse2 : &portableFrameKernels());
  const FrameKernels* avx2 = avx2FrameKernels();
  // Where AVX2 was not built, the choice must fall back to what the same processor would get
  // without it, not straight to the portable table.
  EXPECT_EQ(&frameKernels(platform::VectorUnits{true, true}),
            avx2 != nullptr ? avx2 : &frameKernels(platform::VectorUnits{true, false}));
}

TEST(FrameFormat, FrameSizeComesFromChannelsAndEncoding) {
  // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
  // separator of macro arguments.
  EXPECT_EQ((FrameFormat{U8, 1}.frameBytes()), 1u);
  EXPECT_EQ((FrameFormat{U8, 6}.frameBytes()), 6u);
  EXPECT_EQ((FrameFormat{S16, 1}.frameBytes()), 2u);
  EXPECT_EQ((FrameFormat{S16, 65535}.frameBytes()), 131070u);
  EXPECT_EQ((FrameFormat{S24, 2}.frameBytes()), 6u);
  EXPECT_EQ((FrameFormat{S32, 3}.frameBytes()), 12u);
  EXPECT_EQ((FrameFormat{F32, 1}.frameBytes()), 4u);
  EXPECT_EQ((FrameFormat{F64, 6}.frameBytes()), 48u);
  // 65535 channels of 8 bytes: the size of a frame needs more than 16 bits.
  EXPECT_EQ((FrameFormat{F64, 65535}.frameBytes()), 524280u);
  EXPECT_EQ((FrameFormat{ACC, 1}.frameBytes()), 4u);
}

}  // namespace
