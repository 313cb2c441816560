// The two lines that every run prints first, before it looks at its arguments.
#ifndef LOOPMIX_DRIVER_BANNER_H_
#define LOOPMIX_DRIVER_BANNER_H_

#include <cstdint>

// The byte with which each character of the second line's text is stored (exclusive-or). No
// character of the text equals it, so none is stored as a zero byte.
inline constexpr uint8_t BANNER_KEY = 0xA5;

// Prints "LOOPMIX Average sound generator v1.2\n" and the second line. Once per run: the second
// line's text is restored in place.
void printBanner();

// Restores text in place: every byte before the first zero byte is exclusive-ored with
// BANNER_KEY. Returns text.
char* unscramble(char* text);

#endif  // LOOPMIX_DRIVER_BANNER_H_
