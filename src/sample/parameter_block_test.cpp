#include "sample/parameter_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Words = std::vector<uint16_t>;

Words wordsAt(const ParameterBlock& block, size_t first, size_t count) {
  return Words(block.words.begin() + static_cast<std::ptrdiff_t>(first),
               block.words.begin() + static_cast<std::ptrdiff_t>(first + count));
}

TEST(ParameterBlock, StartsAsTheDefaults) {
  ParameterBlock block;
  EXPECT_EQ(block.words, DEFAULT_PARAMETERS);
  // Spot checks of the table, one of each kind of word.
  EXPECT_EQ(wordsAt(block, PARAM_NAME, 12),
            (Words{0x5500, 0x4E00, 0x4E00, 0x4100, 0x4D00, 0x4500, 0x4400, 0x2000, 0x5700, 0x5300,
                   0x2000, 0x2000}));                          // "UNNAMED WS  "
  EXPECT_EQ(wordsAt(block, 110, 2), (Words{0x287F, 0x0A0D}));  // the only ones with a low byte
  EXPECT_EQ(block.words[PARAM_LOOP_MODE], 0);
  EXPECT_EQ(wordsAt(block, PARAM_SAMPLE_START, 16), Words(16, 0));
  EXPECT_EQ(block.words[PARAM_SAMPLE_PERIOD], 0x1500);
  EXPECT_EQ(wordsAt(block, 130, 9),
            (Words{0x0000, 0x1500, 0x1500, 0x6C00, 0x0D00, 0x0000, 0x0600, 0x0000, 0x0000}));
  EXPECT_EQ(wordsAt(block, 17, 4), (Words{0x0A00, 0x6400, 0x7F00, 0x4000}));
  EXPECT_EQ(block.words[53], 0x8100);
  EXPECT_EQ(block.words[113], 0x1400);
}

TEST(ParameterBlock, SetNameStoresTwelveCharactersInTheHighBytes) {
  const struct {
    const char* name;
    Words words;
  } cases[] = {
      {"LOOP1",
       {0x4C00, 0x4F00, 0x4F00, 0x5000, 0x3100, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000,
        0x2000}},
      {"ABCDEFGHIJKLMNO",
       {0x4100, 0x4200, 0x4300, 0x4400, 0x4500, 0x4600, 0x4700, 0x4800, 0x4900, 0x4A00, 0x4B00,
        0x4C00}},
      {"", Words(12, 0x2000)},
      {"lo\xE9",
       {0x6C00, 0x6F00, 0xE900, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000,
        0x2000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterBlock block;
    block.setName(String(c.name));
    EXPECT_EQ(wordsAt(block, PARAM_NAME, 12), c.words);
    EXPECT_EQ(block.words[12], DEFAULT_PARAMETERS[12]);
  }
  ParameterBlock empty;
  empty.setName(String());
  EXPECT_EQ(wordsAt(empty, PARAM_NAME, 12), Words(12, 0x2000));
}

TEST(ParameterBlock, SetAddressEncodesTheByteOffsetInThreeHighBytes) {
  const struct {
    uint32_t sampleIndex;
    Words words;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {0, 0, 0x0200, 0}},
      {10239, {0, 0x4F00, 0xFE00, 0}},
      {10240, {0, 0x5000, 0, 0}},
      {0x12345, {0x0200, 0x4600, 0x8A00, 0}},
      {0x7FFFFF, {0xFF00, 0xFF00, 0xFE00, 0}},
      {0x800000, {0, 0, 0, 0}},  // bits above bit 22 are lost
      {0xFFFFFFFF, {0xFF00, 0xFF00, 0xFE00, 0}},
  };
  for (uint16_t first : {PARAM_SAMPLE_START, PARAM_SAMPLE_END, PARAM_LOOP_START, PARAM_LOOP_END}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.sampleIndex);
      ParameterBlock block;
      block.words[first + 3] = 0xFFFF;
      block.setAddress(first, c.sampleIndex);
      EXPECT_EQ(wordsAt(block, first, 4), c.words);
      // Nothing else is touched.
      Words others = wordsAt(block, 0, PARAM_COUNT);
      Words defaults(DEFAULT_PARAMETERS.begin(), DEFAULT_PARAMETERS.end());
      for (size_t k = 0; k < 4; ++k) others[first + k] = defaults[first + k];
      EXPECT_EQ(others, defaults);
    }
  }
}

}  // namespace
