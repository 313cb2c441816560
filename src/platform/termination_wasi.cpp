#include <unistd.h>

#include <cstdlib>

#include "platform/termination.h"
#include "platform/termination_internal.h"

namespace platform {

// WASI has no signals: a run ends by its own exit, or outright when the page ends its worker (the
// page's folder then goes with it). Only the end by std::exit or by returning from main is
// covered, and nothing needs holding back.
void deferTermination() {}

void allowTermination() {}

bool deleteNativeFile(const NativePath& path) { return ::unlink(path.c_str()) == 0; }

void installTerminationHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(cleanUpAtExit);
}

}  // namespace platform
