#include "formats/sample_period.h"

#include <gtest/gtest.h>

namespace {

TEST(SamplePeriod, RateBecomesTheNearestWholeTickCount) {
  struct Case {
    uint32_t rate;
    uint8_t period;
    const char* why;
  };
  const Case cases[] = {
      {44100, 14, "14.17"},
      {32000, 20, "19.53"},
      {22050, 28, "28.34"},
      {11025, 57, "56.69"},
      {8000, 78, "78.125"},
      {96000, 7, "6.51"},
      {50000, 13, "12.5: halves go up"},
      {1250000, 1, "0.5 goes up to 1"},
      {1250001, 1, "below 0.5: held at 1"},
      {4294967295u, 1, "the highest rate"},
      {2447, 255, "255.41, the lowest rate that fits"},
      {2446, 255, "255.52 rounds to 256: held at 255"},
      {2000, 255, "312.5: held at 255, not cut to its low byte (57)"},
      {1, 255, "625000"},
      {0, 255, "no rate at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(periodFromRate(c.rate), c.period) << c.rate << " Hz";
  }
}

TEST(SamplePeriod, PeriodBecomesTheNearestWholeRate) {
  struct Case {
    uint8_t period;
    uint32_t rate;
  };
  const Case cases[] = {
      {21, 29762}, {14, 44643}, {28, 22321}, {57, 10965},
      {1, 625000}, {255, 2451}, {0, 29762},  // no period: the default 21
  };
  for (const Case& c : cases) EXPECT_EQ(rateFromPeriod(c.period), c.rate) << int{c.period};
}

TEST(SamplePeriod, ThePeriodIsTheHighByteOfItsWord) {
  EXPECT_EQ(wordOfPeriod(14), 0x0E00);
  EXPECT_EQ(wordOfPeriod(255), 0xFF00);
  EXPECT_EQ(periodOfWord(0x1500), 21);
  EXPECT_EQ(periodOfWord(0x15FF), 21);  // the low byte is not part of it
}

}  // namespace
