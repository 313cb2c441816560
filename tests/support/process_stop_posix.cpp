#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>

#include "support/forked_child.h"
#include "support/process_stop.h"

namespace test_support {

bool stopChild(int pid) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  for (int waited = 0; waited <= kPatienceMs; ++waited) {
    // WNOWAIT leaves an ended child to the runner that reaps it.
    siginfo_t info = {};
    int got =
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT);
    if (got != 0 && errno != EINTR) return false;
    if (got == 0 && info.si_pid == pid) return info.si_code == CLD_STOPPED;
    struct timespec pause = {0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

void signalStopped(int pid, int signal) {
  ::kill(pid, signal);
  ::kill(pid, SIGCONT);
}

}  // namespace test_support
