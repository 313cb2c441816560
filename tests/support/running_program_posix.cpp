#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/forked_child.h"
#include "support/running_program.h"

namespace test_support {
namespace {

void closeIfOpen(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// Both ends, CLOEXEC so that no other child keeps them open.
bool openPipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

long long nowMs() {
  struct timespec now = {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

RunningProgram::RunningProgram(const ProgramRun& run, Console console) : console_(console) {
  ::signal(SIGPIPE, SIG_IGN);
  ChildDescriptors descriptors;
  int childEnds[3] = {-1, -1, -1};
  if (console == Console::terminal) {
    output_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (output_ < 0 || ::grantpt(output_) != 0 || ::unlockpt(output_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return;
    }
    terminal_ = ::open(::ptsname(output_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || ::tcgetattr(terminal_, &modeBefore_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return;
    }
    descriptors = {terminal_, terminal_, terminal_, true};
  } else {
    int in[2], out[2], err[2];
    if (!openPipe(in) || !openPipe(out) || !openPipe(err)) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    childEnds[0] = in[0];
    childEnds[1] = out[1];
    childEnds[2] = err[1];
    if (run.input == ProgramRun::Input::devNull) {
      ::close(in[0]);
      childEnds[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    } else if (run.input == ProgramRun::Input::closed) {
      ::close(in[0]);
      childEnds[0] = -1;
    }
    descriptors = {childEnds[0], childEnds[1], childEnds[2], false};
    if (run.input == ProgramRun::Input::bytes && !writeBytes(input_, run.inputBytes)) {
      ADD_FAILURE() << "the input does not fit the pipe";
    }
  }
  pid_ = startProgram(run, descriptors);
  for (int& end : childEnds) closeIfOpen(&end);
  if (run.input != ProgramRun::Input::bytes) closeIfOpen(&input_);
  if (pid_ < 0) ended_ = true;
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  closeIfOpen(&input_);
  closeIfOpen(&output_);
  closeIfOpen(&errors_);
  closeIfOpen(&terminal_);
}

// Reads what the program wrote, waiting at most waitMs for the first bytes.
void RunningProgram::collect(int waitMs) {
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  int ready = ::poll(fds, 2, waitMs);
  if (ready <= 0) return;
  int* ends[2] = {&output_, &errors_};
  std::string* sinks[2] = {&result_.output, &result_.errors};
  for (int i = 0; i < 2; ++i) {
    if (*ends[i] < 0 || fds[i].revents == 0) continue;
    char buffer[65536];
    ssize_t got = ::read(*ends[i], buffer, sizeof(buffer));
    if (got > 0) {
      sinks[i]->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      // The end of a pipe, or EIO on the master once no one holds the terminal but us.
      if (console_ == Console::pipes) closeIfOpen(ends[i]);
    }
  }
}

bool RunningProgram::reap(int options) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, options);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  if (WIFSTOPPED(status)) {
    stopped_ = true;
    return true;
  }
  ended_ = true;
  result_.started = true;
  if (WIFEXITED(status)) result_.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return true;
}

bool RunningProgram::waitForOutput(std::string_view text) {
  long long deadline = nowMs() + kPatienceMs;
  while (result_.output.find(text) == std::string::npos) {
    if (ended_ || nowMs() > deadline) return false;
    size_t before = result_.output.size() + result_.errors.size();
    collect(10);
    if (result_.output.size() + result_.errors.size() == before && reap(WNOHANG)) {
      collect(0);  // what it wrote last
      return result_.output.find(text) != std::string::npos;
    }
  }
  return true;
}

bool RunningProgram::waitUntil(const std::function<bool()>& condition) {
  long long deadline = nowMs() + kPatienceMs;
  while (!condition()) {
    if (ended_ || nowMs() > deadline) return false;
    collect(1);
    reap(WNOHANG);
  }
  return true;
}

size_t RunningProgram::unreadInput() const {
  int waiting = 0;
  if (input_ < 0 || ::ioctl(input_, FIONREAD, &waiting) != 0) return 0;
  return static_cast<size_t>(waiting);
}

bool RunningProgram::stop() {
  if (ended_ || ::kill(pid_, SIGSTOP) != 0) return false;
  // The parent learns of the stop through waitpid; it may end instead, if it was ending anyway.
  long long deadline = nowMs() + kPatienceMs;
  while (!stopped_ && !ended_ && nowMs() <= deadline) {
    if (!reap(WUNTRACED | WNOHANG)) collect(1);
  }
  // Whatever it wrote before it stopped is in the pipe or the terminal now.
  for (size_t before = SIZE_MAX; before != result_.output.size() + result_.errors.size();) {
    before = result_.output.size() + result_.errors.size();
    collect(0);
  }
  return stopped_;
}

void RunningProgram::signal(int number) {
  if (ended_) return;
  ::kill(pid_, number);
  if (stopped_) {
    ::kill(pid_, SIGCONT);
    stopped_ = false;
  }
}

RunResult RunningProgram::finish() {
  closeIfOpen(&input_);
  long long deadline = nowMs() + kPatienceMs;
  while (!ended_) {
    if (nowMs() > deadline) {
      ADD_FAILURE() << "the program still runs after " << kPatienceMs << " ms: killed";
      ::kill(pid_, SIGKILL);
      reap(0);
      break;
    }
    collect(10);
    reap(WNOHANG);
  }
  // The pipes' ends, or on a terminal whatever is still waiting on the master side.
  for (size_t before = SIZE_MAX; before != result_.output.size() + result_.errors.size();) {
    before = result_.output.size() + result_.errors.size();
    collect(0);
  }
  while (console_ == Console::pipes && (output_ >= 0 || errors_ >= 0)) collect(kPatienceMs);
  return result_;
}

bool RunningProgram::terminalAsBefore() const {
  termios now = {};
  if (terminal_ < 0 || ::tcgetattr(terminal_, &now) != 0) return false;
  return now.c_iflag == modeBefore_.c_iflag && now.c_oflag == modeBefore_.c_oflag &&
         now.c_cflag == modeBefore_.c_cflag && now.c_lflag == modeBefore_.c_lflag &&
         std::memcmp(now.c_cc, modeBefore_.c_cc, sizeof(now.c_cc)) == 0;
}

}  // namespace test_support
