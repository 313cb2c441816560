#include "mix/r250.h"

#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "support/scratch_space.h"

namespace {

TEST(LcgTest, FirstValuesForSeedOne) {
  lcgSeed(1);
  EXPECT_EQ(lcgState, 1u);
  EXPECT_EQ(lcgNext(), 346);
  EXPECT_EQ(lcgNext(), 130);
  EXPECT_EQ(lcgNext(), 10982);
}

TEST(LcgTest, ValuesHaveFifteenBits) {
  lcgSeed(0xFFFF);
  for (int i = 0; i < 100000; ++i) {
    int value = lcgNext();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
  }
}

TEST(R250Test, FirstWordsForSeedOne) {
  r250InitFromSeed(1);
  EXPECT_EQ(r250Index, 0);
  EXPECT_EQ(r250NextWord(), 25577);
  EXPECT_EQ(r250NextWord(), 41210);
  EXPECT_EQ(r250NextWord(), 45345);
}

// Word 11j + 3 has bit 15 - j set and every bit above it clear; the bits below are the LCG's.
TEST(R250Test, DiagonalWords) {
  const uint16_t EXPECTED[16] = {0x8442, 0x483C, 0x2B75, 0x1F8B, 0x0CF4, 0x053E, 0x03E9, 0x0118,
                                 0x00F3, 0x0077, 0x003A, 0x001F, 0x000C, 0x0005, 0x0002, 0x0001};
  for (uint16_t seed : {uint16_t{1}, uint16_t{0}, uint16_t{12345}, uint16_t{0xFFFF}}) {
    r250InitFromSeed(seed);
    for (int j = 0; j < 16; ++j) {
      uint16_t word = r250Table[11 * j + 3];
      uint16_t top = static_cast<uint16_t>(0x8000u >> j);
      EXPECT_LT(word, 2u * top) << "seed " << seed << " j " << j;  // nothing above bit 15 - j
      EXPECT_NE(word & top, 0u) << "seed " << seed << " j " << j;
      if (seed == 1) {
        EXPECT_EQ(word, EXPECTED[j]) << "j " << j;
      }
    }
  }
}

// About half of the words get bit 15 from the second round of LCG draws.
TEST(R250Test, TopBitSetInAboutHalfTheWords) {
  r250InitFromSeed(1);
  int withTopBit = 0;
  for (uint16_t word : r250Table) withTopBit += (word & 0x8000u) != 0 ? 1 : 0;
  EXPECT_GT(withTopBit, 90);
  EXPECT_LT(withTopBit, 160);
}

// Word n of the sequence (the table being words 0 to 249) is word n - 250 XOR word n - 147.
TEST(R250Test, EachWordIsTheXorOfTwoEarlierOnes) {
  r250InitFromSeed(777);
  std::vector<uint16_t> words(r250Table, r250Table + R250_TABLE_SIZE);
  for (int n = 0; n < 1000; ++n) words.push_back(r250NextWord());
  for (size_t n = 250; n < words.size(); ++n) {
    ASSERT_EQ(words[n], words[n - 250] ^ words[n - 147]) << "word " << n;
  }
}

TEST(R250Test, TheIndexWrapsAfterTheLastWord) {
  r250InitFromSeed(1);
  for (int n = 1; n < 250; ++n) r250NextWord();
  ASSERT_EQ(r250Index, 249);
  uint16_t expected250 = static_cast<uint16_t>(r250Table[249] ^ r250Table[102]);
  EXPECT_EQ(r250NextWord(), expected250);  // the 250th draw replaces word 249
  EXPECT_EQ(r250Table[249], expected250);
  EXPECT_EQ(r250Index, 0);
  uint16_t expected251 = static_cast<uint16_t>(r250Table[0] ^ r250Table[103]);
  EXPECT_EQ(r250NextWord(), expected251);  // the 251st replaces word 0 again
  EXPECT_EQ(r250Table[0], expected251);
  EXPECT_EQ(r250Index, 1);
}

// Word / 65535 in binary is the word's 16 bits repeated for ever (1 / 65535 = 2^-16 + 2^-32 + ...):
// the fraction is the 64 of them from the word's first one bit, rounded by the next.
// Words drawn a run at a time are the words drawn one by one, from any place in the table's
// round, for runs that end inside a round, at its end, or rounds later; the index follows too.
TEST(R250Test, RunsOfWordsAreTheWordsOneByOne) {
  for (uint32_t before : {0u, 1u, 102u, 103u, 146u, 147u, 148u, 249u}) {
    for (uint32_t count : {1u, 2u, 103u, 147u, 250u, 251u, 256u, 1000u}) {
      r250InitFromSeed(4242);
      for (uint32_t i = 0; i < before; ++i) r250NextWord();
      std::vector<uint16_t> single(count);
      for (uint16_t& word : single) word = r250NextWord();
      const int16_t singleIndex = r250Index;

      r250InitFromSeed(4242);
      for (uint32_t i = 0; i < before; ++i) r250NextWord();
      std::vector<uint16_t> run(count);
      r250NextWords(run.data(), count);
      EXPECT_EQ(run, single) << before << " words before, " << count << " in the run";
      EXPECT_EQ(r250Index, singleIndex) << before << " words before, " << count << " in the run";
      // And the words after them come as they would.
      const uint16_t afterRun = r250NextWord();
      r250InitFromSeed(4242);
      for (uint32_t i = 0; i < before + count; ++i) r250NextWord();
      EXPECT_EQ(afterRun, r250NextWord()) << before << " words before, " << count << " in the run";
    }
  }
}

TEST(R250Test, FractionIsTheWordOver65535InExtendedPrecision) {
  const struct {
    uint16_t word;
    ExtendedReal fraction;
  } CASES[] = {
      {0x0000, {0, 0}},
      {0xFFFF, {uint64_t{1} << 63, -63}},    // exactly 1: the offset code has to cope with it
      {0x8000, {0x8000800080008001u, -64}},  // ...8000 and a one bit next: rounded up
      {0x0001, {0x8000800080008001u, -79}},
      {0x1234, {0x91A091A091A091A1u, -67}},  // 1 0010 0011 0100 0001 0010 ..., rounded up
  };
  for (const auto& c : CASES) {
    // The next step XORs word 0 with word 103.
    r250InitFromSeed(1);
    r250Table[0] = c.word;
    r250Table[103] = 0;
    EXPECT_EQ(r250NextFraction(), c.fraction) << "word " << c.word;
  }
}

// The clock's low 16 bits are the seed: 65537 and 1 give the same sequence as seed 1, so two runs
// 65536 seconds apart mix alike.
TEST(R250Test, ClockSeedUsesTheLowSixteenBits) {
  const char* const TIMES[] = {"1", "65537", "4295032833"};
  for (const char* time : TIMES) {
    test_support::ScopedEnvironment clock("SOURCE_DATE_EPOCH", std::string(time));
    r250Init();
    EXPECT_EQ(r250Index, 0) << time;
    EXPECT_EQ(r250NextWord(), 25577) << time;
    EXPECT_EQ(r250NextWord(), 41210) << time;
    EXPECT_EQ(r250NextWord(), 45345) << time;
  }
}

}  // namespace
