// The command line's arguments, as the driver reads them: UTF-8 text, one null-terminated string
// an argument, the program's name first.
#ifndef LOOPMIX_PLATFORM_PROGRAM_ARGUMENTS_H_
#define LOOPMIX_PLATFORM_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace platform {

// Made in main from what main was given. On POSIX those are the arguments, byte for byte, and
// nothing is copied: no memory is needed before the entry point can set up how a refusal of memory
// ends the run. On Windows they are taken from the system as UTF-16 instead (main's own are in the
// ANSI code page, which cannot hold every name) and held here as UTF-8, the text every other part
// of the program works on; the system's own rules split the command line into them. In the
// browser build they are WASI's, as on POSIX, and the working directory that the host names is
// taken here, before any name is used (program_arguments_wasi.cpp).
class ProgramArguments {
 public:
  ProgramArguments(int count, char** values);
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;

  int count() const { return count_; }
  // count() arguments and a null pointer after them, valid while this lives.
  const char* const* values() const { return values_; }

 private:
  int count_;
  const char* const* values_;
  std::vector<std::string> texts_;     // Windows: the arguments' UTF-8
  std::vector<const char*> pointers_;  // Windows: what values() points to
};

}  // namespace platform

#endif  // LOOPMIX_PLATFORM_PROGRAM_ARGUMENTS_H_
