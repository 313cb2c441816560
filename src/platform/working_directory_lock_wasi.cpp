#include "platform/termination.h"
#include "platform/working_directory_lock.h"

namespace platform {

// WASI has no locks on files: a page runs one program at a time in its folder, which no other
// program shares, so there is nobody to take turns with. Runs under node that share a directory
// are not kept apart.
bool holdWorkingDirectory() {
  installTerminationHandlers();
  return true;
}

void releaseWorkingDirectory() {}

}  // namespace platform
