// Runs part of a test in a child process on Windows, which has no fork: the child is the test
// program started again on the one test that starts it, with a role that tells it which part is
// its own. For what changes the whole process (the keyboard's one-time start, the console's mode,
// the termination handler, a held mutex) or can only be seen from outside it (how it ended).
//
//   TEST(Suite, Name) {
//     if (test_support::childRole() == "reader") {
//       ...                                   // standard input and output are those given below
//       test_support::endChild(0);
//     }
//     test_support::PipeEnds output;
//     test_support::ChildProcess child({.role = "reader", .output = output.write.get()});
//     output.write.reset();
//     EXPECT_EQ(test_support::readPipe(output.read.get(), 2), "ok");
//     EXPECT_EQ(child.wait(), 0u);
//   }
//
// A child shares the test's console, environment and working directory. Every wait is bounded by
// PATIENCE_MS; the bound is generous and never decides a result.
#ifndef LOOPMIX_TESTS_SUPPORT_CHILD_PROCESS_WINDOWS_H_
#define LOOPMIX_TESTS_SUPPORT_CHILD_PROCESS_WINDOWS_H_

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_handle_windows.h"
#include "support/patience.h"

namespace test_support {

// The part of the test that this process plays: "" in the test itself, else the role the test
// gave it. A child takes over here the standard input and output that the test gave it, so a
// test asks this first, before anything looks at them.
const std::string& childRole();

// In a child: the index-th of the handles that the test passed to it.
HANDLE childHandle(size_t index);

// Ends a child at once with status: none of the test's destructors run (its scratch directories
// belong to the test that made them), nor the C library's exit.
[[noreturn]] void endChild(unsigned status);

struct ChildOptions {
  std::string role = {};             // one word, without blanks
  HANDLE input = nullptr;            // the child's standard input; null: none at all
  HANDLE output = nullptr;           // its standard output; null: none at all
  std::vector<HANDLE> handles = {};  // more handles, for childHandle()
  std::wstring arguments = {};       // more words for its command line, after the test's own
  DWORD flags = 0;                   // more flags for CreateProcess, such as CREATE_SUSPENDED
};

class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  // A child still running is killed.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return process_.valid(); }
  HANDLE process() const { return process_.get(); }
  DWORD id() const { return id_; }

  // Lets a child started with CREATE_SUSPENDED run.
  void resume();

  // Waits for the child to end and gives its exit code; a child still running after PATIENCE_MS
  // is killed, and gives 255.
  DWORD wait();

 private:
  platform::UniqueHandle process_;
  platform::UniqueHandle thread_;
  DWORD id_ = 0;
};

// An anonymous pipe; a test hands one end to a child and closes its own copy of that end.
struct PipeEnds {
  PipeEnds();
  platform::UniqueHandle read;
  platform::UniqueHandle write;
};

// Reads count bytes, or fewer when the writer has gone or nothing comes for PATIENCE_MS.
std::string readPipe(HANDLE pipe, size_t count);

// Writes all of bytes; false on failure.
bool writePipe(HANDLE pipe, std::string_view bytes);

// The bytes waiting in the pipe now.
DWORD pipeWaiting(HANDLE pipe);

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_CHILD_PROCESS_WINDOWS_H_
