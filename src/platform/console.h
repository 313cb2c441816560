// The console: every message of the program goes to standard output through here.
#ifndef LOOPMIX_PLATFORM_CONSOLE_H_
#define LOOPMIX_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string_view>

namespace platform {

// Prints the bytes of text as they are ("\r" included). When standard output is a terminal every
// call is flushed at once, so progress lines show while the program works.
void print(std::string_view text);

// Prints value in decimal, without padding.
void printNumber(uint64_t value);

// Writes out whatever is still buffered.
void flushConsole();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_CONSOLE_H_
