#include "platform/terminal_mode.h"

namespace platform {

// No terminal to put into key mode: the browser build has no keyboard (keyboard_wasi.cpp).
bool enterKeyMode() { return false; }

bool keyModeInForce() { return false; }

void restoreTerminal() {}

}  // namespace platform
