// The console: every message of the program goes to standard output through here.
#ifndef LOOPMIX_PLATFORM_CONSOLE_H_
#define LOOPMIX_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string_view>

namespace platform {

// Prints the bytes of text as they are ("\r" included). A message is written out as soon as it is
// whole (its text ends a line, with "\n" or "\r"), whether standard output is a terminal, a pipe
// or a file, so that progress shows while the program works, also through `| tee log`; on a
// terminal every call is written out at once.
void print(std::string_view text);

// Prints value in decimal, without padding.
void printNumber(uint64_t value);

// Writes out whatever is still buffered.
void flushConsole();

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_CONSOLE_H_
