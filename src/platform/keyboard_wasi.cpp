#include "platform/keyboard.h"
#include "platform/termination.h"

namespace platform {

// The browser build has no keyboard: a page cancels a run by ending the program's worker, and its
// standard input, where one is given, is never read, so a run under node never takes a byte of it
// for a key either. No key is ever waiting, and none can come.
void startKeyboard() { installTerminationHandlers(); }

bool keyWaiting() { return false; }

int readKey() { return 0; }

bool keysEnded() { return true; }

}  // namespace platform
