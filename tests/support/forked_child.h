// Runs part of a test in a child process: for what changes the whole process (signal handlers,
// the terminal, the keyboard's one-time start, resource limits, the user) or can only be seen from
// outside it (how the process ended). Every wait is bounded, so a fault shows as a failure instead
// of a hang; the bounds are generous and never decide a result.
#ifndef LOOPMIX_TESTS_SUPPORT_FORKED_CHILD_H_
#define LOOPMIX_TESTS_SUPPORT_FORKED_CHILD_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "support/patience.h"

namespace test_support {

// A pipe whose ends lie above the standard descriptors, so that a child that redirects or closes
// those keeps them.
class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int readEnd() const { return read_; }
  int writeEnd() const { return write_; }
  void closeRead();
  void closeWrite();

 private:
  int read_ = -1;
  int write_ = -1;
};

// Closes fd unless it is -1 already, and makes it -1.
void closeIfOpen(int* fd);

// Writes all of bytes; false on failure.
bool writeBytes(int fd, std::string_view bytes);

// Reads count bytes, or fewer when the other end closes or nothing comes for PATIENCE_MS.
std::string readBytes(int fd, size_t count);

// A child running body; it ends with body's result as its exit status, unless body ends it some
// other way. Output buffered by the parent is written out before the fork, so that the child does
// not write it a second time.
class ForkedChild {
 public:
  explicit ForkedChild(const std::function<int()>& body);
  ~ForkedChild();  // a child still running is killed
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  pid_t pid() const { return pid_; }

  // The child's wait status (waitpid), once it has ended. A child still running after
  // PATIENCE_MS is killed with SIGKILL.
  int wait();

 private:
  pid_t pid_;
  bool reaped_ = false;
  int status_ = 0;
};

// Pauses between two looks of a bounded wait.
void sleepMilliseconds(int milliseconds);

// The exit status of a child that exited, or -1; the signal that ended it, or 0.
int exitCode(int status);
int endingSignal(int status);

// Runs body in a child whose standard output goes into a pipe, for code that prints and may end
// the process (as the program's stages do): the child's wait status and everything it wrote.
struct CapturedChild {
  int status = 0;
  std::string output;
};
CapturedChild runCapturingOutput(const std::function<int()>& body);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_FORKED_CHILD_H_
