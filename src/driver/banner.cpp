#include "driver/banner.h"

#include "platform/console.h"

namespace {

// The second line's text, stored scrambled so that it does not stand in the program file as
// plain text: "Loop workshop", each byte exclusive-ored with BANNER_KEY, then the terminator.
char bannerText[] = {'\xE9', '\xCA', '\xCA', '\xD5', '\x85', '\xD2', '\xCA',
                     '\xD7', '\xCE', '\xD6', '\xCD', '\xCA', '\xD5', '\0'};

}  // namespace

char* unscramble(char* text) {
  for (char* c = text; *c != '\0'; ++c) *c = static_cast<char>(*c ^ BANNER_KEY);
  return text;
}

void printBanner() {
  platform::print("LOOPMIX Average sound generator v1.2\n");
  platform::print(unscramble(bannerText));
  platform::print(", 07-01-1995\n");
}
