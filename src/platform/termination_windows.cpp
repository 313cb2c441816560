#include <windows.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/own_entry_windows.h"
#include "platform/termination.h"
#include "platform/termination_internal.h"
#include "platform/unique_handle_windows.h"

namespace platform {
namespace {

// A critical section may be entered again by the thread that holds it, which is what lets the
// deferrals nest.
struct TerminationLock {
  CRITICAL_SECTION section;
  TerminationLock() { InitializeCriticalSection(&section); }
  ~TerminationLock() = delete;  // the handler may still need it while the process ends
};

CRITICAL_SECTION& terminationLock() {
  static TerminationLock* lock = new TerminationLock;
  return lock->section;
}

// Ctrl-C, Ctrl-Break, the console window closing, and the user logging off or the system shutting
// down: each would end the process with the console in key mode and the temporary file left. The
// handler runs on a thread of its own; it waits until the program's thread is out of what must not
// be cut, undoes what the run left open, writes out the console, and ends the process the way the
// system's own handler does, with the status of a console program ended by Ctrl-C. It ends it at
// once, without the C library's exit, whose work another thread may be in the middle of.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  deferTermination();
  cleanUp(true);
  flushConsole();
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;  // not reached
}

}  // namespace

void deferTermination() { EnterCriticalSection(&terminationLock()); }
void allowTermination() { LeaveCriticalSection(&terminationLock()); }

// Deleted through a handle of the entry itself: wine's DeleteFileW deletes what a host's symbolic
// link of that name leads to, where Windows deletes the link. Where the system cannot tell, the
// entry is taken to be what it always is, the program's own file.
bool deleteNativeFile(const NativePath& path) {
  UniqueHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid() || entryReached(file.get(), path) == EntryReached::ELSEWHERE) return false;
  return deleteThrough(file.get());
}

// A process started with Ctrl-C ignored (a new process group, or a parent that ignores it) is not
// given the event at all, so it stays ignored, as it would without the handler.
void installTerminationHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  terminationLock();
  std::atexit(cleanUpAtExit);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace platform
