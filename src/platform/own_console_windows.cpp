#include <windows.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/own_console.h"
#include "platform/termination.h"

namespace platform {
namespace {

constexpr DWORD KEY_POLL_MS = 20;

// The stand-in for tests: "1" exactly, as the other switches of the environment are read.
bool standInSet() {
  wchar_t value[4];
  DWORD length = GetEnvironmentVariableW(L"LOOPMIX_OWN_CONSOLE", value, 4);
  return length == 1 && value[0] == L'1';
}

// Run by the C library's exit, after the termination handlers have been installed and so before
// their own clean-up at exit: the console is still in the run's key mode when the program ends
// normally. A console's input is emptied first, of keys pressed while the program worked.
void waitForKey() {
  flushConsole();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
    FlushConsoleInputBuffer(input);
  }
  while (!keyWaiting()) {
    if (keysEnded()) return;
    Sleep(KEY_POLL_MS);
  }
  readKey();
}

}  // namespace

bool consoleOfItsOwn() {
  DWORD processes[2];
  DWORD count = GetConsoleProcessList(processes, 2);
  if (count == 0) return standInSet();  // no console at all
  return count == 1;
}

void holdConsoleAtExit() {
  static bool held = false;
  if (held) return;
  held = true;
  installTerminationHandlers();
  std::atexit(waitForKey);
}

}  // namespace platform
