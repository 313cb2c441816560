#include <windows.h>

#include "platform/terminal_mode.h"
#include "platform/termination_internal.h"

namespace platform {
namespace {

// The console's input mode is the console's, shared with the shell and every other program on it,
// so it is put back however the run ends. Each change is made with termination deferred, so that
// the console's handler, which puts it back too, never sees it half done.
HANDLE input = nullptr;
DWORD savedMode = 0;
bool decided = false;  // enterKeyMode() has looked at standard input
bool managed = false;  // the console is ours to change until restoreTerminal()
bool applied = false;  // key mode is in force

}  // namespace

// Line input and echo go; processed input stays, so that Ctrl-C and Ctrl-Break still come as
// events for the handler. Key presses then arrive as they are made, read as input events.
bool enterKeyMode() {
  TerminationDeferred deferred;
  if (decided) return managed;
  decided = true;
  input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &savedMode)) {
    return false;
  }
  managed = true;
  DWORD keyMode = savedMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  applied = SetConsoleMode(input, keyMode) != 0;
  return true;
}

bool keyModeInForce() { return applied; }

void restoreTerminal() {
  TerminationDeferred deferred;
  managed = false;
  if (!applied) return;
  SetConsoleMode(input, savedMode);
  applied = false;
}

}  // namespace platform
