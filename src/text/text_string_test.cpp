#include "text/text_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A String's three fields agree: no buffer and nothing in it, or length characters and a zero.
void expectHolds(const String& s, std::string_view text, bool withBuffer) {
  if (!withBuffer) {
    EXPECT_EQ(s.chars, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.capacity, 0);
    return;
  }
  ASSERT_NE(s.chars, nullptr);
  EXPECT_EQ(s.length, text.size());
  EXPECT_EQ(s.capacity, text.size() + 1);
  EXPECT_EQ(std::string_view(s.chars, s.length), text);
  EXPECT_EQ(s.chars[s.length], '\0');
}

TEST(StringTest, DefaultHasNoBuffer) {
  String s;
  expectHolds(s, "", false);
  EXPECT_STREQ(s.text(), "");
  EXPECT_EQ(s.view(), "");
}

TEST(StringTest, FromTextAlwaysHasBuffer) {
  struct Case {
    const char* text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", ""},                          // an empty text still gets its one-byte buffer
      {nullptr, ""},                     // null counts as empty
      {"ABC", "ABC"},                    //
      {"  lead", "  lead"},              // blanks are characters like any other
      {"\xE9\xFF\x80", "\xE9\xFF\x80"},  // bytes 128 to 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    expectHolds(String(c.text), c.expected, true);
    if (c.text != nullptr) expectHolds(String(std::string_view(c.text)), c.expected, true);
  }
}

TEST(StringTest, LongestTextFitsTheSixteenBitCapacity) {
  std::string longest(String::MAX_LENGTH, 'x');
  expectHolds(String(longest), longest, true);
  EXPECT_EQ(String(longest).capacity, 65535);
  // One more does not fit; the constructor cuts it, so callers check the length first.
  expectHolds(String(longest + "y"), longest, true);
}

TEST(StringTest, CopyAndAssignmentCopyTheCharacters) {
  String original("LOOP");
  String copy(original);
  expectHolds(copy, "LOOP", true);
  EXPECT_NE(copy.chars, original.chars);

  String assigned("SOMETHING LONGER");
  assigned = original;
  expectHolds(assigned, "LOOP", true);
  EXPECT_NE(assigned.chars, original.chars);

  copy.chars[0] = 'H';
  EXPECT_EQ(original.view(), "LOOP");
  EXPECT_EQ(assigned.view(), "LOOP");
}

TEST(StringTest, EmptyCopiesAndAssignmentsHaveNoBuffer) {
  String empty("");
  ASSERT_NE(empty.chars, nullptr);
  expectHolds(String(empty), "", false);
  String assigned("ABC");
  assigned = empty;
  expectHolds(assigned, "", false);
  String fromDefault("ABC");
  fromDefault = String();
  expectHolds(fromDefault, "", false);
}

TEST(StringTest, FixedWidthCutsOrPads) {
  struct Case {
    const char* text;
    uint16_t width;
    std::string_view expected;
  };
  const Case cases[] = {
      {"ABC", 12, "ABC         "},
      {"ABCDEFGHIJKLMNO", 12, "ABCDEFGHIJKL"},
      {"ABCDEFGHIJKL", 12, "ABCDEFGHIJKL"},  // exactly the width
      {"", 12, "            "},
      {nullptr, 12, "            "},
      {"ABC", 0, ""},  // width 0: only the terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    expectHolds(String(c.text, c.width), c.expected, true);
  }
}

TEST(StringTest, ToUpperChangesOnlyAToZ) {
  String path("c:\\snd\\a1.wav");
  EXPECT_EQ(&path.toUpper(), &path);
  EXPECT_EQ(path.view(), "C:\\SND\\A1.WAV");

  // Every byte from 1 to 255: only a to z change.
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  String everything(all);
  everything.toUpper();
  ASSERT_EQ(everything.length, 255);
  for (int c = 1; c < 256; ++c) {
    int expected = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    EXPECT_EQ(static_cast<unsigned char>(everything.chars[c - 1]), expected) << c;
  }

  String none;
  none.toUpper();
  expectHolds(none, "", false);
}

}  // namespace
