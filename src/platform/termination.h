// The one way out of the program, and what it undoes on the way.
#ifndef LOOPMIX_PLATFORM_TERMINATION_H_
#define LOOPMIX_PLATFORM_TERMINATION_H_

#include <string_view>

namespace platform {

// Makes every way out of the program leave things as they were. On POSIX, on SIGINT, SIGTERM,
// SIGHUP (and SIGQUIT, SIGPIPE) a replacement file not yet finished is removed, the terminal is
// put back and the console is written out, and then the process ends by that signal as it would
// have without us; signals that the program was started with ignored stay ignored, and SIGXFSZ is
// ignored, so that a write beyond a file size limit fails and is reported like any other failed
// write. On Windows the same is done on Ctrl-C, Ctrl-Break, the console window closing, logoff
// and shutdown, and the process ends with the status a console program ended by Ctrl-C gets,
// 0xC000013A (STATUS_CONTROL_C_EXIT); a process started with Ctrl-C ignored is not given it. At
// exit, also after main returns, the same is done. The entry point calls it first, so that the
// console is also written out when the run is ended before the keyboard is started;
// startKeyboard() and createReplacement() call it themselves, so what they leave open is always
// covered. Calls after the first do nothing.
void installTerminationHandlers();

// Ends the program with status: flushes the console, removes any replacement file that has not
// been finished (also one that no destructor will reach, as a local object's), puts the terminal
// back, then exits so that the destructors of the globals run (which close open files and
// release memory).
[[noreturn]] void exitProgram(int status);

// Prints message, then ends the program with status 1. Every failure goes through here, once,
// where it is found.
[[noreturn]] void fatal(std::string_view message);

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_TERMINATION_H_
