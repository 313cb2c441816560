#include <windows.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/terminal_mode.h"
#include "platform/termination.h"
#include "platform/termination_windows.h"

namespace platform {
namespace {

PendingFile* pendingFiles = nullptr;  // the newest note first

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

void cleanUp() {
  removePendingFiles();
  restoreTerminal();
}

void cleanUpAtExit() {
  TerminationDeferred deferred;
  flushConsole();
  cleanUp();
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
  cleanUp();
  flushConsole();
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;  // not reached
}

}  // namespace

void deferTermination() { EnterCriticalSection(&terminationLock()); }
void allowTermination() { LeaveCriticalSection(&terminationLock()); }

void PendingFile::note(std::wstring path) {
  TerminationDeferred deferred;
  forget();
  path_ = std::move(path);
  previous_ = nullptr;
  next_ = pendingFiles;
  if (next_ != nullptr) next_->previous_ = this;
  pendingFiles = this;
  noted_ = true;
}

void PendingFile::remove() {
  TerminationDeferred deferred;
  if (noted_) DeleteFileW(path_.c_str());
  forget();
}

void PendingFile::forget() {
  if (!noted_) return;
  TerminationDeferred deferred;
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    pendingFiles = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
  noted_ = false;
}

void removePendingFiles() {
  while (PendingFile* file = pendingFiles) {
    DeleteFileW(file->path_.c_str());
    pendingFiles = file->next_;
    if (pendingFiles != nullptr) pendingFiles->previous_ = nullptr;
    file->previous_ = file->next_ = nullptr;
    file->noted_ = false;
  }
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
