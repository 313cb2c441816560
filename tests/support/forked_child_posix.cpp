#include "support/forked_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace test_support {
namespace {

int aboveStandard(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

}  // namespace

void closeIfOpen(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

void sleepMilliseconds(int milliseconds) {
  struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);
}

Pipe::Pipe() {
  int ends[2];
  if (::pipe(ends) != 0) std::abort();
  read_ = aboveStandard(ends[0]);
  write_ = aboveStandard(ends[1]);
}

Pipe::~Pipe() {
  closeRead();
  closeWrite();
}

void Pipe::closeRead() { closeIfOpen(&read_); }
void Pipe::closeWrite() { closeIfOpen(&write_); }

bool writeBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

std::string readBytes(int fd, size_t count) {
  std::string got;
  while (got.size() < count) {
    struct pollfd ready = {fd, POLLIN, 0};
    int polled = ::poll(&ready, 1, PATIENCE_MS);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char buffer[256];
    size_t wanted = count - got.size() < sizeof(buffer) ? count - got.size() : sizeof(buffer);
    ssize_t n = ::read(fd, buffer, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

ForkedChild::ForkedChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) ::_exit(body());
}

ForkedChild::~ForkedChild() {
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status_, 0);
}

int ForkedChild::wait() {
  if (reaped_) return status_;
  for (int waited = 0;; ++waited) {
    pid_t done = ::waitpid(pid_, &status_, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (waited == PATIENCE_MS) {
      std::fprintf(stderr, "child %d still running: killed\n", static_cast<int>(pid_));
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      break;
    }
    sleepMilliseconds(1);
  }
  reaped_ = true;
  return status_;
}

CapturedChild runCapturingOutput(const std::function<int()>& body) {
  Pipe output;
  ForkedChild child([&] {
    output.closeRead();
    if (::dup2(output.writeEnd(), STDOUT_FILENO) < 0) return 126;
    output.closeWrite();
    return body();
  });
  output.closeWrite();
  CapturedChild result;
  // Read up to the end of the child's output, a bound far above anything a test prints.
  result.output = readBytes(output.readEnd(), 1 << 20);
  result.status = child.wait();
  return result;
}

int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int endingSignal(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

}  // namespace test_support
