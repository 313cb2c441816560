#include "sample/wave_sample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Words = std::vector<uint16_t>;

Words wordsAt(const WaveSample& sample, size_t first) {
  return Words(sample.parameters.words.begin() + static_cast<std::ptrdiff_t>(first),
               sample.parameters.words.begin() + static_cast<std::ptrdiff_t>(first + 4));
}

TEST(WaveSample, StartsWithTheDefaultsAndNoSamples) {
  WaveSample sample;
  EXPECT_EQ(sample.parameters.words, DEFAULT_PARAMETERS);
  EXPECT_EQ(sample.samples, nullptr);
  EXPECT_EQ(sample.sampleCount, 0u);
}

TEST(WaveSample, AllocateGivesZeroSamplesAndTheirRange) {
  const struct {
    uint32_t count;
    Words end;
  } cases[] = {
      {1, {0, 0, 0, 0}},
      {2, {0, 0, 0x0200, 0}},
      {10241, {0, 0x5000, 0, 0}},
      {70000, {0x0200, 0x2200, 0xDE00, 0}},  // sample 69999 at byte 0x222DE
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    WaveSample sample;
    sample.parameters.words[PARAM_SAMPLE_START + 2] = 0xFF00;
    sample.parameters.words[PARAM_LOOP_START] = 0x1100;
    sample.allocate(c.count);
    ASSERT_NE(sample.samples, nullptr);
    EXPECT_EQ(sample.sampleCount, c.count);
    EXPECT_EQ(std::vector<int16_t>(sample.samples, sample.samples + c.count),
              std::vector<int16_t>(c.count, 0));
    EXPECT_EQ(wordsAt(sample, PARAM_SAMPLE_START), (Words{0, 0, 0, 0}));
    EXPECT_EQ(wordsAt(sample, PARAM_SAMPLE_END), c.end);
    EXPECT_EQ(sample.parameters.words[PARAM_LOOP_START], 0x1100);  // the rest stays
  }
}

TEST(WaveSample, ASecondAllocateReplacesEverySample) {
  WaveSample sample;
  sample.allocate(100);
  for (uint32_t i = 0; i < 100; ++i) sample.samples[i] = static_cast<int16_t>(i + 1);
  sample.allocate(200);
  EXPECT_EQ(sample.sampleCount, 200u);
  EXPECT_EQ(std::vector<int16_t>(sample.samples, sample.samples + 200),
            std::vector<int16_t>(200, 0));
}

TEST(WaveSampleDeathTest, AllocatingNoSamplesIsInsufficientMemory) {
  // The message goes to standard output, which a death test does not see; the status is 1.
  EXPECT_EXIT(
      {
        WaveSample sample;
        sample.allocate(0);
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
