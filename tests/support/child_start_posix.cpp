#include "support/child_start_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

extern char** environ;

namespace test_support {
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
  std::vector<std::string> result;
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

}  // namespace test_support
