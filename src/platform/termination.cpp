#include "platform/termination.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/terminal_mode.h"
#include "platform/termination_internal.h"

namespace platform {

void cleanUp(bool bySignal) {
  removePendingFiles(bySignal);
  restoreTerminal();
}

void cleanUpAtExit() {
  TerminationDeferred deferred;
  flushConsole();
  cleanUp(false);
}

// std::exit runs the destructors of the globals, but not those of the objects on the stack: a
// replacement file that the caller holds in a local would stay behind, so the pending files are
// removed here first. The intermediate file is kept from here on, also from a signal that comes
// while the program ends: the run has ended by its own failure, which leaves it for a look.
void exitProgram(int status) {
  flushConsole();
  {
    TerminationDeferred deferred;
    cleanUp(false);
  }
  std::exit(status);
}

void fatal(std::string_view message) {
  print(message);
  exitProgram(1);
}

}  // namespace platform
