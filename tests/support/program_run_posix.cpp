#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/program_run.h"

extern char** environ;

namespace test_support {
namespace {

// Both ends of a pipe, closed when it goes out of scope.
struct Pipe {
  int ends[2] = {-1, -1};
  bool open() { return ::pipe2(ends, O_CLOEXEC) == 0; }
  void close(int which) {
    if (ends[which] >= 0) ::close(ends[which]);
    ends[which] = -1;
  }
  ~Pipe() {
    close(0);
    close(1);
  }
};

std::vector<std::string> childEnvironment(const ProgramRun& run) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    std::string name = text.substr(0, text.find('='));
    bool removed = run.environment.count(name) > 0;
    for (const std::string& gone : run.removedEnvironment) removed = removed || gone == name;
    if (!removed) result.push_back(text);
  }
  for (const auto& [name, value] : run.environment) result.push_back(name + "=" + value);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

[[noreturn]] void fail(int report) {
  int error = errno;
  ssize_t ignored = ::write(report, &error, sizeof(error));
  (void)ignored;
  ::_exit(127);
}

// In the child, between fork and exec: only async-signal-safe calls. On failure the errno goes
// back through report, which exec closes when it succeeds.
[[noreturn]] void startChild(const ProgramRun& run, char** argv, char** envp,
                             const ChildDescriptors& descriptors, int report) {
  if (descriptors.newSession && (::setsid() < 0 || ::ioctl(descriptors.input, TIOCSCTTY, 0) != 0)) {
    fail(report);
  }
  if (!run.workingDirectory.empty() && ::chdir(run.workingDirectory.c_str()) != 0) fail(report);
  const int wanted[3] = {descriptors.input, descriptors.output, descriptors.errors};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (wanted[fd] < 0) {
      ::close(fd);
    } else if (::dup2(wanted[fd], fd) < 0) {
      fail(report);
    }
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct rlimit limit;
  if (run.fileSizeLimit.has_value()) {
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*run.fileSizeLimit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail(report);
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &action, nullptr);
  }
  if (run.memoryLimit.has_value()) {
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*run.memoryLimit);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) fail(report);
  }
  if (run.user.has_value()) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(*run.user)) != 0 ||
        ::setuid(static_cast<uid_t>(*run.user)) != 0) {
      fail(report);
    }
  }
  ::execve(run.program.c_str(), argv, envp);
  fail(report);
}

// Feeds the child's standard input and collects its output until both output pipes are at their
// end. The input pipe is non-blocking, so a child that reads nothing cannot stall the test.
void exchange(int input, const std::string& inputBytes, int output, int errors, RunResult* result) {
  size_t written = 0;
  if (input >= 0) {
    ::fcntl(input, F_SETFL, O_NONBLOCK);
    if (inputBytes.empty()) {
      ::close(input);
      input = -1;
    }
  }
  char buffer[65536];
  while (output >= 0 || errors >= 0) {
    pollfd fds[3] = {{output, POLLIN, 0}, {errors, POLLIN, 0}, {input, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      break;
    }
    int* readEnds[2] = {&output, &errors};
    std::string* sinks[2] = {&result->output, &result->errors};
    for (int i = 0; i < 2; ++i) {
      if (*readEnds[i] < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(*readEnds[i], buffer, sizeof(buffer));
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(*readEnds[i]);
        *readEnds[i] = -1;
      }
    }
    if (input >= 0 && fds[2].revents != 0) {
      ssize_t put = ::write(input, inputBytes.data() + written, inputBytes.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // Everything given, or the child closed its end (EPIPE): standard input is at its end.
      if (written == inputBytes.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(input);
        input = -1;
      }
    }
  }
  if (input >= 0) ::close(input);
}

}  // namespace

int startProgram(const ProgramRun& run, const ChildDescriptors& descriptors) {
  std::vector<std::string> argTexts;
  argTexts.push_back(run.program);
  argTexts.insert(argTexts.end(), run.arguments.begin(), run.arguments.end());
  std::vector<std::string> envTexts = childEnvironment(run);
  std::vector<char*> argv = pointers(argTexts);
  std::vector<char*> envp = pointers(envTexts);

  Pipe report;
  if (!report.open()) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return -1;
  }
  pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return -1;
  }
  if (child == 0) startChild(run, argv.data(), envp.data(), descriptors, report.ends[1]);
  report.close(1);
  // Nothing comes before exec closes the pipe; an errno comes when the child could not get there.
  int startError = 0;
  ssize_t reported;
  do {
    reported = ::read(report.ends[0], &startError, sizeof(startError));
  } while (reported < 0 && errno == EINTR);
  if (reported == static_cast<ssize_t>(sizeof(startError))) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    ADD_FAILURE() << "cannot run " << run.program << ": " << std::strerror(startError);
    return -1;
  }
  return child;
}

RunResult runProgram(const ProgramRun& run) {
  RunResult result;
  // A child that stops reading its input must not kill the test with SIGPIPE; the child itself
  // gets the default disposition back before it starts.
  ::signal(SIGPIPE, SIG_IGN);

  Pipe input, output, errors;
  if (!input.open() || !output.open() || !errors.open()) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  int nullInput = -1;
  if (run.input == ProgramRun::Input::devNull) {
    nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  ChildDescriptors descriptors;
  descriptors.input = run.input == ProgramRun::Input::bytes ? input.ends[0] : nullInput;
  descriptors.output = output.ends[1];
  descriptors.errors = errors.ends[1];
  pid_t child = startProgram(run, descriptors);
  if (nullInput >= 0) ::close(nullInput);
  if (child < 0) return result;
  input.close(0);
  output.close(1);
  errors.close(1);

  int inputEnd = -1;
  if (run.input == ProgramRun::Input::bytes) {
    inputEnd = input.ends[1];
    input.ends[1] = -1;  // exchange closes it
  }
  int outputEnd = output.ends[0];
  int errorsEnd = errors.ends[0];
  output.ends[0] = errors.ends[0] = -1;
  exchange(inputEnd, run.inputBytes, outputEnd, errorsEnd, &result);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.started = true;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult runLoopmix(const std::vector<std::string>& arguments,
                     const std::string& workingDirectory) {
  ProgramRun run;
  run.arguments = arguments;
  run.workingDirectory = workingDirectory;
  return runProgram(run);
}

}  // namespace test_support
