#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "support/forked_child.h"
#include "support/program_run.h"

extern char** environ;

namespace test_support {

namespace child_start {
namespace {

bool setLimit(int resource, uint64_t value) {
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(value);
  return ::setrlimit(resource, &limit) == 0;
}

}  // namespace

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

std::vector<std::string> childArguments(const ProgramRun& run) {
  std::vector<std::string> result = run.launcher;
  result.push_back(run.program);
  result.insert(result.end(), run.arguments.begin(), run.arguments.end());
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

void resetSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool applyLimits(const ProgramRun& run) {
  if (run.fileSizeLimit.has_value()) {
    if (!setLimit(RLIMIT_FSIZE, *run.fileSizeLimit)) return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &action, nullptr);
  }
  if (run.addressSpaceLimit.has_value() && !setLimit(RLIMIT_AS, *run.addressSpaceLimit)) {
    return false;
  }
  return true;
}

void failInChild(int report) {
  int error = errno;
  ssize_t ignored = ::write(report, &error, sizeof(error));
  (void)ignored;
  ::_exit(127);
}

int awaitProgram(int child, int report, const ProgramRun& run) {
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    ::close(report);
    return -1;
  }
  int startError = 0;
  ssize_t reported;
  do {
    reported = ::read(report, &startError, sizeof(startError));
  } while (reported < 0 && errno == EINTR);
  ::close(report);
  if (reported != static_cast<ssize_t>(sizeof(startError))) return child;
  ADD_FAILURE() << "cannot run " << run.program << ": " << std::strerror(startError);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

}  // namespace child_start

namespace {

using child_start::applyLimits;
using child_start::awaitProgram;
using child_start::childArguments;
using child_start::childEnvironment;
using child_start::failInChild;
using child_start::pointers;
using child_start::resetSignals;

// Both ends of a close-on-exec pipe, closed when it goes out of scope.
struct PipeEnds {
  int ends[2] = {-1, -1};
  bool open() { return ::pipe2(ends, O_CLOEXEC) == 0; }
  void close(int which) {
    if (ends[which] >= 0) ::close(ends[which]);
    ends[which] = -1;
  }
  ~PipeEnds() {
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
  if (run.input == ProgramRun::Input::CLOSED) {
    ::close(STDIN_FILENO);
  } else if (::dup2(input, STDIN_FILENO) < 0) {
    failInChild(report);
  }
  if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0) failInChild(report);
  resetSignals();
  if (!applyLimits(run)) failInChild(report);
  ::execve(argv[0], argv, envp);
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
  ::execve(argv[0], argv, envp);
  failInChild(report);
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

  PipeEnds input, output, errors, report;
  if (!input.open() || !output.open() || !errors.open() || !report.open()) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  int nullInput = -1;
  if (run.input == ProgramRun::Input::DEV_NULL) {
    nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  int childInput = run.input == ProgramRun::Input::BYTES ? input.ends[0] : nullInput;
  size_t written = 0;
  if (run.input == ProgramRun::Input::BYTES) {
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
  if (run.input == ProgramRun::Input::BYTES) {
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
  result.exitStatus = exitCode(status);
  result.signal = endingSignal(status);
  return result;
}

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
  if (run.input == ProgramRun::Input::DEV_NULL) {
    standardInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  } else if (run.input == ProgramRun::Input::CLOSED) {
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
  if (run.input != ProgramRun::Input::BYTES) closeIfOpen(&input_);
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

bool PipeRun::giveInput(const std::string& bytes) {
  return input_ >= 0 && writeBytes(input_, bytes);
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
  while (!condition()) {
    if (ended() || std::chrono::steady_clock::now() > deadline) return false;
    collect(1);
  }
  return true;
}

RunResult PipeRun::wait() {
  closeIfOpen(&input_);
  if (child_ <= 0) return result_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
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
  result_.exitStatus = exitCode(status_);
  result_.signal = endingSignal(status_);
  return result_;
}

bool stopChild(int pid) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  for (int waited = 0; waited <= PATIENCE_MS; ++waited) {
    // WNOWAIT leaves an ended child to the runner that reaps it.
    siginfo_t info = {};
    int got =
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT);
    if (got != 0 && errno != EINTR) return false;
    if (got == 0 && info.si_pid == pid) return info.si_code == CLD_STOPPED;
    sleepMilliseconds(1);
  }
  return false;
}

void signalStopped(int pid, int signal) {
  ::kill(pid, signal);
  ::kill(pid, SIGCONT);
}

bool openFilesListed() { return std::ifstream("/proc/self/fdinfo/0").good(); }

FileUse fileUse(int pid, const std::string& path) {
  struct stat file;
  if (::stat(path.c_str(), &file) != 0) return FileUse::NONE;
  const std::string folder = "/proc/" + std::to_string(pid);
  DIR* descriptors = ::opendir((folder + "/fd").c_str());
  if (descriptors == nullptr) return FileUse::NONE;
  FileUse use = FileUse::NONE;
  while (dirent* entry = ::readdir(descriptors)) {
    struct stat open;
    if (entry->d_name[0] == '.' || ::stat((folder + "/fd/" + entry->d_name).c_str(), &open) != 0 ||
        open.st_dev != file.st_dev || open.st_ino != file.st_ino) {
      continue;
    }
    // "flags:" holds the descriptor's open flags in octal, the access mode in the lowest bits.
    std::ifstream info(folder + "/fdinfo/" + entry->d_name);
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("flags:", 0) != 0) continue;
      unsigned long flags = std::strtoul(line.c_str() + 6, nullptr, 8);
      use = (flags & O_ACCMODE) == O_RDONLY ? FileUse::READING : FileUse::WRITING;
    }
    if (use != FileUse::NONE) break;
  }
  ::closedir(descriptors);
  return use;
}

bool stopWhere(PipeRun& run, const std::function<bool()>& condition) {
  for (;;) {
    if (!run.waitUntil(condition) || !stopChild(run.pid())) return false;
    if (condition()) return true;
    ::kill(run.pid(), SIGCONT);
  }
}

bool lockWaitersListed() { return std::ifstream("/proc/locks").good(); }

bool awaitLockWaiter(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  // /proc/locks names the locked file as major:minor:inode, the device numbers in hex.
  char file[64];
  std::snprintf(file, sizeof(file), " %02x:%02x:%llu ", ::major(info.st_dev), ::minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  for (int waited = 0; waited < PATIENCE_MS; ++waited) {
    std::ifstream locks("/proc/locks");
    if (!locks) return false;
    for (std::string line; std::getline(locks, line);) {
      if (line.find("->") != std::string::npos && (line + " ").find(file) != std::string::npos) {
        return true;
      }
    }
    sleepMilliseconds(1);
  }
  return false;
}

}  // namespace test_support
