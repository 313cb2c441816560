// Runs a program (by default the built loopmix) on a pseudo-terminal, as a shell runs a job in the
// foreground: the program leads a session of its own whose controlling terminal is the
// pseudo-terminal, which is its standard input, output and error. The test types keys into the
// terminal, reads what the program wrote there and looks at the terminal's mode from outside.
//
//   ProgramRun program;
//   program.arguments = {"in.wav", "out.wav", "/T=65535"};
//   TerminalRun run(program);
//   ASSERT_TRUE(run.waitForOutput("  Working "));
//   run.type("\x1b");
//   RunResult result = run.wait();
//
// The output is as the terminal passes it on: its output processing turns each "\n" into "\r\n".
// Every wait is bounded by PATIENCE_MS; the bound is generous and never decides a result.
#ifndef LOOPMIX_TESTS_SUPPORT_TERMINAL_RUN_H_
#define LOOPMIX_TESTS_SUPPORT_TERMINAL_RUN_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/program_run.h"

namespace test_support {

// The parts of a terminal's mode that a program may change.
struct TerminalMode {
  uint64_t inputFlags = 0;
  uint64_t outputFlags = 0;
  uint64_t controlFlags = 0;
  uint64_t localFlags = 0;
  std::vector<uint8_t> controlCharacters;
  bool operator==(const TerminalMode&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TerminalMode& mode);

class TerminalRun {
 public:
  // Starts run.program as runProgram would (arguments, environment, working directory, limits),
  // but with the terminal in place of run.input.
  explicit TerminalRun(const ProgramRun& run);
  // A program still running is killed.
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  bool started() const { return child_ > 0; }

  // The program's process id, for a test that stops it (stopChild) or sends it a signal.
  int pid() const { return child_; }

  // Types keys into the terminal, all in one write.
  void type(std::string_view keys);

  // Reads what the program writes until the output holds marker. False when the program ended,
  // or PATIENCE_MS passed, before it did.
  bool waitForOutput(std::string_view marker);

  // Waits for the program to end (a program still running after PATIENCE_MS is killed) and reads
  // the rest of its output. errors stays empty: they went to the terminal too.
  RunResult wait();

  // Everything read from the terminal so far.
  const std::string& output() const { return output_; }

  // The terminal's mode now, and just before the program started.
  TerminalMode mode() const;
  const TerminalMode& modeBefore() const { return before_; }

 private:
  // Reads what is there, waiting at most timeoutMs for the first byte; false when nothing came.
  bool readSome(int timeoutMs);
  // Whether the program has ended; reaps it.
  bool ended();
  // Once it has: reads the rest of what it wrote.
  void readToTheEnd();

  int master_ = -1;
  int slave_ = -1;  // kept open, so that the terminal's mode can be read after the program ends
  int child_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string output_;
  TerminalMode before_;
};

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_TERMINAL_RUN_H_
