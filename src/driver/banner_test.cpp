#include "driver/banner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnscrambleTest, RestoresInPlaceUpToTheFirstZero) {
  std::string plain = "Loop workshop";
  std::string stored;
  for (char c : plain) stored.push_back(static_cast<char>(c ^ BANNER_KEY));
  stored += std::string("\0\x11", 2);  // what follows the terminator is left alone
  char* text = stored.data();
  EXPECT_EQ(unscramble(text), text);
  EXPECT_EQ(stored, plain + std::string("\0\x11", 2));
}

TEST(UnscrambleTest, EmptyTextStaysEmpty) {
  char text[] = "";
  EXPECT_STREQ(unscramble(text), "");
}

}  // namespace
