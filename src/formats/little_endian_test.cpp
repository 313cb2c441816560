/*
 * Checks the little-endian coders against fixed byte patterns and by round trip, and the id
 * helpers against each other, with no state shared between tests.
 */
#include "formats/little_endian.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(LittleEndian, EncodesLeastSignificantByteFirst) {
  std::array<uint8_t, 4> bytes{};
  encodeLE16(bytes.data(), 0x1234);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  encodeLE32(bytes.data(), 0x89ABCDEF);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0xEF, 0xCD, 0xAB, 0x89}));
}

TEST(LittleEndian, DecodesWhatItEncodes) {
  const uint32_t values[] = {0,      1,      0x80,    0xFF,       0x100,      0x7FFF,
                             0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (uint32_t value : values) {
    SCOPED_TRACE(value);
    uint8_t bytes[4];
    encodeLE32(bytes, value);
    EXPECT_EQ(decodeLE32(bytes), value);
    // The cast keeps the low 16 bits, so 0x10000 is coded as 0 and 0xFFFFFFFF as 0xFFFF.
    encodeLE16(bytes, static_cast<uint16_t>(value));
    EXPECT_EQ(decodeLE16(bytes), static_cast<uint16_t>(value));
  }
}

TEST(LittleEndian, DecodesHighBytesWithoutSignExtension) {
  // Top bytes of 0x80 and above would show a sign spreading upwards.
  const uint8_t bytes[] = {0xFE, 0xFF, 0xFF, 0x80};
  EXPECT_EQ(decodeLE16(bytes), 0xFFFEu);
  EXPECT_EQ(decodeLE32(bytes), 0x80FFFFFEu);
}

TEST(LittleEndian, IdsAreComparedByteForByte) {
  const uint8_t fmt[] = {'f', 'm', 't', ' '};
  EXPECT_TRUE(matchesId(fmt, "fmt "));
  EXPECT_FALSE(matchesId(fmt, "FMT "));
  // All four bytes count: a zero byte does not match the blank, 0x20.
  EXPECT_FALSE(matchesId(fmt, "fmt\0"));
  // An id written as a 32-bit number spells itself in the file.
  EXPECT_EQ(idValue("RIFF"), 0x46464952u);
  // The blank comes last in the file, so it is the top byte, 0x20.
  EXPECT_EQ(idValue("EPS "), 0x20535045u);
  uint8_t bytes[4];
  encodeLE32(bytes, idValue("data"));
  EXPECT_TRUE(matchesId(bytes, "data"));
}

}  // namespace
