#include "formats/frame_format.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/sound_bytes.h"

namespace {

using test_support::Bytes;
using test_support::le16s;
using test_support::le32s;

constexpr SampleEncoding U8 = SampleEncoding::UNSIGNED_8;
constexpr SampleEncoding S16 = SampleEncoding::SIGNED_16;
constexpr SampleEncoding ACC = SampleEncoding::ACCUMULATOR_32;

struct DecodeCase {
  const char* what;
  FrameFormat format;
  Bytes frames;
  std::vector<int16_t> samples;
};

// Every kernel table this program has built in: each must decode as the rule says.
std::vector<const FrameKernels*> kernelTables() {
  std::vector<const FrameKernels*> tables = {&portableFrameKernels()};
  if (sse2FrameKernels() != nullptr) tables.push_back(sse2FrameKernels());
  return tables;
}

// The frames decoded by every kernel table; the samples of the first, once all agree.
std::vector<int16_t> decoded(const FrameFormat& format, const Bytes& bytes) {
  const uint32_t count = static_cast<uint32_t>(bytes.size()) / format.frameBytes();
  std::vector<int16_t> first;
  for (const FrameKernels* kernels : kernelTables()) {
    std::vector<int16_t> samples(count);
    decodeFrames(format, bytes.data(), count, samples.data(), *kernels);
    if (kernels == kernelTables().front()) {
      first = samples;
    } else {
      EXPECT_EQ(samples, first) << "kernel table " << kernels;
    }
  }
  return first;
}

TEST(FrameFormat, DecodesEachEncodingByTheAveragingRule) {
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
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decoded(c.format, c.frames), c.samples);
  }
}

// Runs of frames of every length around the vector loops' eight, with the extremes among random
// values, against the rule worked frame by frame.
TEST(FrameFormat, LongRunsDecodeFrameByFrame) {
  std::mt19937 random(8);
  for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
    for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 1000u, 1031u}) {
      std::vector<int16_t> values(uint64_t{count} * channels);
      for (int16_t& v : values) v = static_cast<int16_t>(random());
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
  EXPECT_EQ(decoded({U8, 300}, Bytes(300, 255)), std::vector<int16_t>{32512});
  // The widest frame there is: 65535 channels of -32768 or of 32767.
  Bytes lowest;
  Bytes highest;
  for (int i = 0; i < 65535; ++i) {
    lowest.insert(lowest.end(), {0x00, 0x80});
    highest.insert(highest.end(), {0xFF, 0x7F});
  }
  EXPECT_EQ(decoded({S16, 65535}, lowest), std::vector<int16_t>{-32768});
  EXPECT_EQ(decoded({S16, 65535}, highest), std::vector<int16_t>{32767});
}

// The vector units pick the table; without them the portable one decodes.
TEST(FrameFormat, TheVectorUnitsPickTheKernels) {
  EXPECT_EQ(&frameKernels(platform::VectorUnits{}), &portableFrameKernels());
  const FrameKernels* sse2 = sse2FrameKernels();
  EXPECT_EQ(&frameKernels(platform::VectorUnits{true, false}),
            sse2 != nullptr ? sse2 : &portableFrameKernels());
}

TEST(FrameFormat, FrameSizeComesFromChannelsAndEncoding) {
  EXPECT_EQ((FrameFormat{U8, 1}.frameBytes()), 1u);
  EXPECT_EQ((FrameFormat{U8, 6}.frameBytes()), 6u);
  EXPECT_EQ((FrameFormat{S16, 1}.frameBytes()), 2u);
  EXPECT_EQ((FrameFormat{S16, 65535}.frameBytes()), 131070u);
  EXPECT_EQ((FrameFormat{ACC, 1}.frameBytes()), 4u);
}

}  // namespace
