// The one way out of the program.
#ifndef LOOPMIX_PLATFORM_PROCESS_H_
#define LOOPMIX_PLATFORM_PROCESS_H_

#include <string_view>

namespace platform {

// Ends the program with status: flushes the console, then exits so that the destructors of the
// globals run (which close open files, release memory and put the terminal back).
[[noreturn]] void exitProgram(int status);

// Prints message, then ends the program with status 1. Every failure goes through here, once,
// where it is found.
[[noreturn]] void fatal(std::string_view message);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_PROCESS_H_
