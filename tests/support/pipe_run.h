// Runs a program (by default the built loopmix) as runProgram does, with pipes for its standard
// input, output and error, but leaves it running: for tests that act on it while it works (look
// at its files, stop it, send it a signal) or run several at once. The input pipe stays open while
// the program runs, so that a test can tell when the program has read what was put there.
//
//   PipeRun run(program);                 // program.inputBytes are in the pipe already
//   ASSERT_TRUE(run.waitUntil([&] { return run.unreadInput() == 0; }));
//   RunResult result = run.wait();
//
// Every wait is bounded by kPatienceMs; the bound is generous and never decides a result.
#ifndef LOOPMIX_TESTS_SUPPORT_PIPE_RUN_H_
#define LOOPMIX_TESTS_SUPPORT_PIPE_RUN_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "support/program_run.h"

namespace test_support {

class PipeRun {
 public:
  // Starts run.program with run's arguments, environment, working directory and limits. Standard
  // input is /dev/null, closed, or a pipe that holds run.inputBytes (at most what a pipe holds),
  // as run.input says. With user, the program runs as that user and the group of that number,
  // without other groups: for a test running as root that needs permissions to count.
  explicit PipeRun(const ProgramRun& run, std::optional<uint32_t> user = std::nullopt);
  // A program still running is killed.
  ~PipeRun();
  PipeRun(const PipeRun&) = delete;
  PipeRun& operator=(const PipeRun&) = delete;

  bool started() const { return child_ > 0; }
  int pid() const { return child_; }

  // The bytes of run.inputBytes that the program has not read yet.
  size_t unreadInput() const;

  // Collects output while it checks condition about every millisecond. False when the program
  // ended, or kPatienceMs passed, before the condition held.
  bool waitUntil(const std::function<bool()>& condition);

  // Closes the input, waits for the program to end (a program still running after kPatienceMs is
  // killed) and collects the rest of its output.
  RunResult wait();

 private:
  // Reads what is there, waiting at most timeoutMs for it.
  void collect(int timeoutMs);
  // Whether the program has ended; reaps it.
  bool ended();

  int child_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  RunResult result_;
};

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_PIPE_RUN_H_
