#include "platform/own_console.h"

namespace platform {

bool consoleOfItsOwn() { return false; }

void holdConsoleAtExit() {}

}  // namespace platform
