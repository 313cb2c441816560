// A program started and left running, for tests that act on it while it works: stop it at a point
// that its output, its input or its files show, look around, send it a signal; or run several at
// once. Its standard output and error are pipes, or one pseudo-terminal that is also its standard
// input and controlling terminal, as a shell runs a foreground job. Every wait is bounded by
// kPatienceMs (forked_child.h), so a program that hangs shows as a failure.
//
//   RunningProgram running(run, RunningProgram::Console::terminal);
//   ASSERT_TRUE(running.waitForOutput("  Working "));
//   ASSERT_TRUE(running.stop());          // stopped where it was: look at its files
//   running.signal(SIGINT);               // taken as soon as it goes on
//   RunResult result = running.finish();  // result.signal == SIGINT
#ifndef LOOPMIX_TESTS_SUPPORT_RUNNING_PROGRAM_H_
#define LOOPMIX_TESTS_SUPPORT_RUNNING_PROGRAM_H_

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "support/program_run.h"

namespace test_support {

class RunningProgram {
 public:
  enum class Console { pipes, terminal };

  // Starts run. With pipes, standard input is as run.input says; run.inputBytes (of a pipe's
  // size at most) go in at once and the pipe stays open until finish(), so that unreadInput()
  // tells whether the program has read them. With a terminal, run.input is not used.
  explicit RunningProgram(const ProgramRun& run, Console console = Console::pipes);
  ~RunningProgram();  // a program still running is killed
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Collects output until what came holds text. False when the program ends first or nothing
  // comes for kPatienceMs.
  bool waitForOutput(std::string_view text);
  const std::string& output() const { return result_.output; }

  // The bytes of run.inputBytes that the program has not read yet.
  size_t unreadInput() const;

  // Collects output while it waits, checking about every millisecond, until condition holds.
  // False when the program ends first or the condition does not come true in kPatienceMs.
  bool waitUntil(const std::function<bool()>& condition);

  // Stops the program (SIGSTOP) and waits until it is stopped; collects what it wrote before.
  bool stop();

  // Sends the signal; a stopped program is then let go on (SIGCONT), so that it takes the signal
  // before anything else.
  void signal(int number);

  // Waits for the end of the program and collects all its output.
  RunResult finish();

  // With a terminal: whether its mode (termios) is now as it was before the program started.
  bool terminalAsBefore() const;

 private:
  void collect(int waitMs);
  bool reap(int options);

  Console console_;
  pid_t pid_ = -1;
  bool stopped_ = false;
  bool ended_ = false;
  int input_ = -1;     // our end of the input pipe
  int output_ = -1;    // our end of the output pipe, or the terminal's master side
  int errors_ = -1;    // our end of the errors pipe
  int terminal_ = -1;  // the terminal's slave side, kept to look at its mode
  termios modeBefore_ = {};
  RunResult result_;
};

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_RUNNING_PROGRAM_H_
