#include <cstdlib>

#include "platform/console.h"
#include "platform/posix_terminal.h"
#include "platform/posix_termination.h"
#include "platform/process.h"

namespace platform {

// std::exit runs the destructors of the globals, but not those of the objects on the stack: a
// replacement file that the caller holds in a local would stay behind, so the pending files are
// removed here first.
void exitProgram(int status) {
  flushConsole();
  {
    TerminationDeferred deferred;
    removePendingFiles();
    restoreTerminal();
  }
  std::exit(status);
}

void fatal(std::string_view message) {
  print(message);
  exitProgram(1);
}

}  // namespace platform
