#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/termination.h"
#include "platform/termination_internal.h"

namespace platform {
namespace {

// The signals whose default action ends the process and that a run can plausibly meet: from the
// terminal (^C, ^\, hangup), from kill, and a console pipe that was closed (SIGPIPE). Each of them
// would otherwise leave a temporary file and a terminal in key mode.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

int deferDepth = 0;
sigset_t maskBeforeDeferral;

sigset_t endingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : ENDING_SIGNALS) sigaddset(&set, signal);
  return set;
}

// Undoes what the run left open, writes out the console, then ends the process with the signal's
// default action, so that the parent sees the signal (a shell reports status 128 + its number).
void onEndingSignal(int signal) {
  cleanUp(true);
  flushConsoleOnSignal();
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: each of these signals ends the process by default
}

}  // namespace

void deferTermination() {
  if (deferDepth++ > 0) return;
  sigset_t set = endingSignalSet();
  sigprocmask(SIG_BLOCK, &set, &maskBeforeDeferral);
}

void allowTermination() {
  if (--deferDepth > 0) return;
  sigprocmask(SIG_SETMASK, &maskBeforeDeferral, nullptr);
}

// unlink takes the entry itself off its directory, a symbolic link as a link.
bool deleteNativeFile(const NativePath& path) { return ::unlink(path.c_str()) == 0; }

// A signal that the program was started with ignored stays ignored (nohup, a parent that ignores
// SIGPIPE), as the program would otherwise behave.
void installTerminationHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(cleanUpAtExit);
  struct sigaction action = {};
  action.sa_handler = onEndingSignal;
  action.sa_mask = endingSignalSet();
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  for (int signal : ENDING_SIGNALS) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  // A write beyond the file size limit (ulimit -f) would end the process by SIGXFSZ; ignored, it
  // fails like a write to a full disk and is reported as one ("Unable to write ...").
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform
