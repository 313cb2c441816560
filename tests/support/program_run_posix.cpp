#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/child_start_posix.h"
#include "support/program_run.h"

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

// In the child, between fork and exec: only async-signal-safe calls. On failure the errno goes
// back through report, which exec closes when it succeeds.
[[noreturn]] void startChild(const ProgramRun& run, char** argv, char** envp, int input, int output,
                             int errors, int report) {
  if (!run.workingDirectory.empty() && ::chdir(run.workingDirectory.c_str()) != 0) {
    failInChild(report);
  }
  if (run.input == ProgramRun::Input::closed) {
    ::close(STDIN_FILENO);
  } else if (::dup2(input, STDIN_FILENO) < 0) {
    failInChild(report);
  }
  if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0) failInChild(report);
  resetSignals();
  if (!applyLimits(run)) failInChild(report);
  ::execve(run.program.c_str(), argv, envp);
  failInChild(report);
}

// Puts into the non-blocking input pipe what it takes now; returns how many bytes.
size_t writeWhatFits(int input, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t put = ::write(input, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  return written;
}

// Feeds the child's standard input (from written on) and collects its output until both output
// pipes are at their end. The input pipe is non-blocking, so a child that reads nothing cannot
// stall the test.
void exchange(int input, const std::string& inputBytes, size_t written, int output, int errors,
              RunResult* result) {
  if (input >= 0 && written == inputBytes.size()) {
    ::close(input);
    input = -1;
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

RunResult runProgram(const ProgramRun& run) {
  RunResult result;
  // A child that stops reading its input must not kill the test with SIGPIPE; the child itself
  // gets the default disposition back before it starts.
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> argTexts = childArguments(run);
  std::vector<std::string> envTexts = childEnvironment(run);
  std::vector<char*> argv = pointers(argTexts);
  std::vector<char*> envp = pointers(envTexts);

  Pipe input, output, errors, report;
  if (!input.open() || !output.open() || !errors.open() || !report.open()) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  int nullInput = -1;
  if (run.input == ProgramRun::Input::devNull) {
    nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  int childInput = run.input == ProgramRun::Input::bytes ? input.ends[0] : nullInput;
  size_t written = 0;
  if (run.input == ProgramRun::Input::bytes) {
    ::fcntl(input.ends[1], F_SETFL, O_NONBLOCK);
    written = writeWhatFits(input.ends[1], run.inputBytes);
  }

  pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    if (nullInput >= 0) ::close(nullInput);
    return result;
  }
  if (child == 0) {
    startChild(run, argv.data(), envp.data(), childInput, output.ends[1], errors.ends[1],
               report.ends[1]);
  }
  if (nullInput >= 0) ::close(nullInput);
  input.close(0);
  output.close(1);
  errors.close(1);
  report.close(1);

  int inputEnd = -1;
  if (run.input == ProgramRun::Input::bytes) {
    inputEnd = input.ends[1];
    input.ends[1] = -1;  // exchange closes it
  }
  int outputEnd = output.ends[0];
  int errorsEnd = errors.ends[0];
  output.ends[0] = errors.ends[0] = -1;
  exchange(inputEnd, run.inputBytes, written, outputEnd, errorsEnd, &result);

  int startError = 0;
  ssize_t reported = ::read(report.ends[0], &startError, sizeof(startError));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (reported == static_cast<ssize_t>(sizeof(startError))) {
    ADD_FAILURE() << "cannot run " << run.program << ": " << std::strerror(startError);
    return result;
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
