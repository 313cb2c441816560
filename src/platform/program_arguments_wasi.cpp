#include <unistd.h>

#include <cstdlib>

#include "platform/program_arguments.h"

namespace platform {

// WASI has no working directory of its own: the C library starts in "/", the root of what the
// host lends the program. A host that lends the whole of its file system (a launcher under node)
// names the directory it was started in as PWD, and relative names are taken from there, as a
// native program takes them; a page lends its folder as the root and sets no PWD.
ProgramArguments::ProgramArguments(int count, char** values) : count_(count), values_(values) {
  const char* directory = std::getenv("PWD");
  if (directory != nullptr && directory[0] == '/') (void)::chdir(directory);
}

}  // namespace platform
