#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal_mode.h"
#include "platform/termination_internal.h"

namespace platform {
namespace {

// Both modes are set once, before the handlers that use them are installed.
struct termios savedMode;
struct termios keyMode;

volatile sig_atomic_t decided = 0;  // enterKeyMode() has looked at standard input
volatile sig_atomic_t managed = 0;  // the terminal is ours to change until restoreTerminal()
volatile sig_atomic_t applied = 0;  // key mode is in force

// A process in the background that changes the terminal is stopped with SIGTTOU, and the shell
// owns the terminal's mode meanwhile. A terminal that is not our controlling terminal has no
// foreground to wait for.
bool inForeground() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground < 0 || foreground == getpgrp();
}

// Counted as applied before it is, so that a signal that ends the program in between still puts
// the saved mode back.
void applyKeyMode() {
  if (!managed || !inForeground()) return;
  applied = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &keyMode) != 0) applied = 0;
}

void putBackSavedMode() {
  if (!applied) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  applied = 0;
}

void onContinue(int) {
  int savedErrno = errno;
  applyKeyMode();
  errno = savedErrno;
}

// The shell gets its terminal back as it was while we are stopped; on continuing, key mode is
// applied again (SIGCONT does that too, also after a stop by SIGSTOP, which cannot be caught).
void onStop(int signal) {
  int savedErrno = errno;
  putBackSavedMode();
  struct sigaction ours;
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, &ours);
  sigset_t self;
  sigset_t before;
  sigemptyset(&self);
  sigaddset(&self, signal);
  sigprocmask(SIG_UNBLOCK, &self, &before);
  raise(signal);  // stops here; a process group without a parent shell is not stopped at all
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(signal, &ours, nullptr);
  applyKeyMode();
  errno = savedErrno;
}

void installStopHandlers() {
  struct sigaction action = {};
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  for (int signal : {SIGTSTP, SIGCONT}) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    action.sa_handler = signal == SIGTSTP ? onStop : onContinue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

bool enterKeyMode() {
  if (decided) return managed;
  decided = 1;
  if (tcgetattr(STDIN_FILENO, &savedMode) != 0) return false;
  keyMode = savedMode;
  // Keys arrive one by one and are not shown; ^C and ^Z still send their signals. A read returns
  // at once, with what is there or nothing.
  keyMode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  keyMode.c_cc[VMIN] = 0;
  keyMode.c_cc[VTIME] = 0;
  sigset_t jobControl;
  sigset_t before;
  sigemptyset(&jobControl);
  sigaddset(&jobControl, SIGTSTP);
  sigaddset(&jobControl, SIGCONT);
  TerminationDeferred deferred;
  sigprocmask(SIG_BLOCK, &jobControl, &before);
  managed = 1;
  installStopHandlers();
  applyKeyMode();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return true;
}

bool keyModeInForce() { return applied; }

void restoreTerminal() {
  managed = 0;
  putBackSavedMode();
}

}  // namespace platform
