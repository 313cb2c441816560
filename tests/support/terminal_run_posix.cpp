#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "support/forked_child.h"
#include "support/terminal_run.h"

namespace test_support {
namespace {

using child_start::applyLimits;
using child_start::awaitProgram;
using child_start::childArguments;
using child_start::childEnvironment;
using child_start::failInChild;
using child_start::pointers;
using child_start::resetSignals;

TerminalMode modeOf(int terminal) {
  struct termios now;
  std::memset(&now, 0, sizeof(now));
  TerminalMode mode;
  if (::tcgetattr(terminal, &now) != 0) return mode;
  mode.inputFlags = now.c_iflag;
  mode.outputFlags = now.c_oflag;
  mode.controlFlags = now.c_cflag;
  mode.localFlags = now.c_lflag;
  mode.controlCharacters.assign(now.c_cc, now.c_cc + NCCS);
  return mode;
}

// In the child: a new session, the terminal as its controlling terminal and as descriptors 0 to
// 2, then the program.
[[noreturn]] void startOnTerminal(const ProgramRun& run, const char* terminal, char** argv,
                                  char** envp, int report) {
  if (::setsid() < 0) failInChild(report);
  int fd = ::open(terminal, O_RDWR);
  if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) failInChild(report);
  for (int standard = 0; standard <= 2; ++standard) {
    if (::dup2(fd, standard) < 0) failInChild(report);
  }
  if (fd > 2) ::close(fd);
  if (!run.workingDirectory.empty() && ::chdir(run.workingDirectory.c_str()) != 0) {
    failInChild(report);
  }
  resetSignals();
  if (!applyLimits(run)) failInChild(report);
  ::execve(argv[0], argv, envp);
  failInChild(report);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const TerminalMode& mode) {
  out << std::hex << "iflag " << mode.inputFlags << " oflag " << mode.outputFlags << " cflag "
      << mode.controlFlags << " lflag " << mode.localFlags << " cc";
  for (uint8_t c : mode.controlCharacters) out << ' ' << static_cast<int>(c);
  return out << std::dec;
}

TerminalRun::TerminalRun(const ProgramRun& run) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return;
  }
  std::string terminal = ::ptsname(master_);
  slave_ = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    ADD_FAILURE() << "cannot open " << terminal << ": " << std::strerror(errno);
    return;
  }
  before_ = modeOf(slave_);

  std::vector<std::string> argTexts = childArguments(run);
  std::vector<std::string> envTexts = childEnvironment(run);
  std::vector<char*> argv = pointers(argTexts);
  std::vector<char*> envp = pointers(envTexts);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) startOnTerminal(run, terminal.c_str(), argv.data(), envp.data(), report[1]);
  ::close(report[1]);
  child_ = awaitProgram(child, report[0], run);
}

TerminalRun::~TerminalRun() {
  if (child_ > 0 && !reaped_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, &status_, 0);
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

void TerminalRun::type(std::string_view keys) {
  if (!writeBytes(master_, keys)) ADD_FAILURE() << "cannot type into the terminal";
}

bool TerminalRun::readSome(int timeoutMs) {
  struct pollfd ready = {master_, POLLIN, 0};
  int polled = ::poll(&ready, 1, timeoutMs);
  if (polled <= 0) return false;
  char buffer[4096];
  ssize_t got = ::read(master_, buffer, sizeof(buffer));
  if (got <= 0) return false;
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

bool TerminalRun::ended() {
  if (reaped_) return true;
  if (child_ <= 0) return true;
  pid_t done = ::waitpid(child_, &status_, WNOHANG);
  if (done == child_) reaped_ = true;
  return reaped_;
}

// The terminal passes on what is written to it a moment later. Once the program is gone, a mark
// written to the terminal from here comes out behind everything that the program wrote.
void TerminalRun::readToTheEnd() {
  static const std::string END_MARK = "\x01end of the program's output\x01";
  if (!writeBytes(slave_, END_MARK)) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
  while (output_.find(END_MARK) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    readSome(10);
  }
  size_t mark = output_.find(END_MARK);
  if (mark != std::string::npos) output_.erase(mark, END_MARK.size());
}

bool TerminalRun::waitForOutput(std::string_view marker) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
  while (output_.find(marker) == std::string::npos) {
    if (ended()) {
      readToTheEnd();
      return output_.find(marker) != std::string::npos;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    readSome(10);
  }
  return true;
}

RunResult TerminalRun::wait() {
  RunResult result;
  if (child_ <= 0) return result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
  while (!ended()) {
    readSome(10);
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "program %d still running: killed\n", child_);
      ::kill(child_, SIGKILL);
      ::waitpid(child_, &status_, 0);
      reaped_ = true;
    }
  }
  readToTheEnd();
  result.output = output_;
  result.started = true;
  result.exitStatus = exitCode(status_);
  result.signal = endingSignal(status_);
  return result;
}

TerminalMode TerminalRun::mode() const { return modeOf(slave_); }

}  // namespace test_support
