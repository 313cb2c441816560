#include "platform/termination.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/terminal_mode.h"
#include "platform/termination_internal.h"

namespace platform {

void cleanUp() {
  removePendingFiles();
  restoreTerminal();
}

void cleanUpAtExit() {
  TerminationDeferred deferred;
  flushConsole();
  cleanUp();
}

// std::exit runs the destructors of the globals, but not those of the objects on the stack: a
// replacement file that the caller holds in a local would stay behind, so the pending files are
// removed here first.
void exitProgram(int status) {
  flushConsole();
  {
    TerminationDeferred deferred;
    cleanUp();
  }
  std::exit(status);
}

void fatal(std::string_view message) {
  print(message);
  exitProgram(1);
}

}  // namespace platform
