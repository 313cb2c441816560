// Runs a program (by default the built loopmix) as a child process, the way a user's shell
// would, and hands back the raw bytes it wrote and how it ended. End-to-end tests use it.
//
//   RunResult result = runLoopmix({"in.wav", "out.wav", "/T=5"}, dir.path());
//   EXPECT_EQ(result.exitStatus, 1);
//   EXPECT_EQ(result.output, "LOOPMIX ...");
//
//   ProgramRun run;
//   run.arguments = {"in.wav", "out.wav"};
//   run.input = ProgramRun::Input::bytes;   // standard input is a pipe
//   run.inputBytes = "\x1b";                // that holds one Escape, there before the child starts
//   run.environment["SOURCE_DATE_EPOCH"] = "1234";
//   run.workingDirectory = dir.path();
//   run.fileSizeLimit = 4096;               // writes beyond 4 KiB fail (EFBIG)
//   RunResult result = runProgram(run);
//
// The child gets the test's own environment with the changes asked for, default signal
// dispositions and an empty signal mask. As much of the input as the pipe holds (64 KiB on Linux)
// is in it before the child starts, so a program that looks at its input early finds it there.
// runProgram waits for it to end; the test's time limit guards against a program that never does.
#ifndef LOOPMIX_TESTS_SUPPORT_PROGRAM_RUN_H_
#define LOOPMIX_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The program under test, built beside the tests.
inline constexpr const char* kLoopmixBinary = LOOPMIX_BINARY;

struct ProgramRun {
  enum class Input {
    devNull,  // standard input is /dev/null: it is at its end at once
    closed,   // no standard input at all (descriptor 0 closed)
    bytes,    // a pipe that holds inputBytes, then its end
  };

  // The program file to run; its name is also the child's argv[0].
  std::string program = kLoopmixBinary;
  // The arguments after argv[0].
  std::vector<std::string> arguments;

  Input input = Input::devNull;
  std::string inputBytes;  // for Input::bytes

  // Variables added to the test's environment (replacing ones of the same name), and names taken
  // out of it. SOURCE_DATE_EPOCH is not taken out unless asked.
  std::map<std::string, std::string> environment;
  std::vector<std::string> removedEnvironment;

  // The child's working directory; empty: the test's own.
  std::string workingDirectory;

  // A limit on the size of files the child writes (RLIMIT_FSIZE), with SIGXFSZ ignored, so that a
  // write beyond it fails as on a full disk instead of killing the program.
  std::optional<uint64_t> fileSizeLimit;

  // A limit on the child's address space in bytes (RLIMIT_AS), so that a large allocation is
  // refused as on a machine with little memory. The program and its libraries need a few MiB of
  // it to start at all.
  std::optional<uint64_t> addressSpaceLimit;
};

struct RunResult {
  std::string output;    // everything written to standard output, byte for byte
  std::string errors;    // everything written to standard error
  int exitStatus = -1;   // the exit code; -1 when the program did not exit normally
  int signal = 0;        // the signal that ended the program, or 0
  bool started = false;  // false when the program could not be run at all
};

RunResult runProgram(const ProgramRun& run);

// Runs loopmix with arguments in workingDirectory (empty: the test's own), standard input
// /dev/null, and the test's environment.
RunResult runLoopmix(const std::vector<std::string>& arguments,
                     const std::string& workingDirectory = "");

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_PROGRAM_RUN_H_
