#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "support/child_start_posix.h"
#include "support/forked_child.h"
#include "support/pipe_run.h"

namespace test_support {
namespace {

void closeIfOpen(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// In the child: the descriptors given as 0 to 2 (-1: closed), then the program as runProgram
// starts it, as user when one is given.
[[noreturn]] void startWithPipes(const ProgramRun& run, std::optional<uint32_t> user,
                                 const int (&standard)[3], char** argv, char** envp, int report) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (standard[fd] < 0) {
      ::close(fd);
    } else if (::dup2(standard[fd], fd) < 0) {
      failInChild(report);
    }
  }
  if (!run.workingDirectory.empty() && ::chdir(run.workingDirectory.c_str()) != 0) {
    failInChild(report);
  }
  resetSignals();
  if (!applyLimits(run)) failInChild(report);
  if (user.has_value() &&
      (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(*user)) != 0 ||
       ::setuid(static_cast<uid_t>(*user)) != 0)) {
    failInChild(report);
  }
  ::execve(run.program.c_str(), argv, envp);
  failInChild(report);
}

}  // namespace

PipeRun::PipeRun(const ProgramRun& run, std::optional<uint32_t> user) {
  // A child that stops reading its input must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  int input[2], output[2], errors[2], report[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
      ::pipe2(errors, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  int standardInput = input[0];
  if (run.input == ProgramRun::Input::devNull) {
    standardInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  } else if (run.input == ProgramRun::Input::closed) {
    standardInput = -1;
  } else if (!writeBytes(input[1], run.inputBytes)) {
    ADD_FAILURE() << "the input does not go into the pipe";
  }
  const int standard[3] = {standardInput, output[1], errors[1]};
  std::vector<std::string> argTexts = childArguments(run);
  std::vector<std::string> envTexts = childEnvironment(run);
  std::vector<char*> argv = pointers(argTexts);
  std::vector<char*> envp = pointers(envTexts);
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) startWithPipes(run, user, standard, argv.data(), envp.data(), report[1]);
  for (int end : {input[0], output[1], errors[1], report[1]}) ::close(end);
  if (standardInput != input[0] && standardInput >= 0) ::close(standardInput);
  input_ = input[1];
  output_ = output[0];
  errors_ = errors[0];
  if (run.input != ProgramRun::Input::bytes) closeIfOpen(&input_);
  child_ = awaitProgram(child, report[0], run);
}

PipeRun::~PipeRun() {
  if (child_ > 0 && !reaped_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, &status_, 0);
  }
  closeIfOpen(&input_);
  closeIfOpen(&output_);
  closeIfOpen(&errors_);
}

size_t PipeRun::unreadInput() const {
  int waiting = 0;
  if (input_ < 0 || ::ioctl(input_, FIONREAD, &waiting) != 0) return 0;
  return static_cast<size_t>(waiting);
}

void PipeRun::collect(int timeoutMs) {
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  if (::poll(fds, 2, timeoutMs) <= 0) return;
  int* ends[2] = {&output_, &errors_};
  std::string* sinks[2] = {&result_.output, &result_.errors};
  for (int i = 0; i < 2; ++i) {
    if (*ends[i] < 0 || fds[i].revents == 0) continue;
    char buffer[65536];
    ssize_t got = ::read(*ends[i], buffer, sizeof(buffer));
    if (got > 0) {
      sinks[i]->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      closeIfOpen(ends[i]);
    }
  }
}

bool PipeRun::ended() {
  if (reaped_ || child_ <= 0) return true;
  if (::waitpid(child_, &status_, WNOHANG) == child_) reaped_ = true;
  return reaped_;
}

bool PipeRun::waitUntil(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (!condition()) {
    if (ended() || std::chrono::steady_clock::now() > deadline) return false;
    collect(1);
  }
  return true;
}

RunResult PipeRun::wait() {
  closeIfOpen(&input_);
  if (child_ <= 0) return result_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  // The output pipes end when the program does (or whatever it left running ends too).
  while ((output_ >= 0 || errors_ >= 0) && std::chrono::steady_clock::now() <= deadline) {
    collect(10);
  }
  while (!ended()) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "program %d still running: killed\n", child_);
      ::kill(child_, SIGKILL);
      ::waitpid(child_, &status_, 0);
      reaped_ = true;
      break;
    }
    collect(10);
  }
  result_.started = true;
  if (WIFEXITED(status_)) result_.exitStatus = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) result_.signal = WTERMSIG(status_);
  return result_;
}

}  // namespace test_support
