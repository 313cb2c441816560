// The process runner that the end-to-end tests rely on, checked with the system shell so that a
// fault in it is not taken for one of the program.
#include "support/program_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "support/scratch_space.h"

namespace {

using test_support::ProgramRun;
using test_support::runProgram;
using test_support::RunResult;
using test_support::TemporaryDirectory;

ProgramRun shell(const std::string& script) {
  ProgramRun run;
  run.program = "/bin/sh";
  run.launcher.clear();
  run.arguments = {"-c", script};
  return run;
}

TEST(ProgramRunTest, OutputAndExitStatus) {
  RunResult result = runProgram(shell("printf 'a\\r\\0b'; printf 'err' >&2; exit 3"));
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.output, std::string("a\r\0b", 4));
  EXPECT_EQ(result.errors, "err");
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.signal, 0);
}

TEST(ProgramRunTest, StandardInputKinds) {
  const char* script = "if cat 2>/dev/null; then echo ' ok'; else echo ' closed'; fi";
  ProgramRun run = shell(script);
  EXPECT_EQ(runProgram(run).output, " ok\n");  // /dev/null: empty
  run.input = ProgramRun::Input::BYTES;
  run.inputBytes = std::string(200000, 'x');  // more than a pipe holds at once
  EXPECT_EQ(runProgram(run).output, std::string(200000, 'x') + " ok\n");
  run.input = ProgramRun::Input::CLOSED;
  EXPECT_EQ(runProgram(run).output, " closed\n");
}

// A program that looks at its input once, at its start and without waiting, finds it there.
TEST(ProgramRunTest, InputIsThereBeforeTheProgramStarts) {
  ProgramRun run = shell("dd iflag=nonblock bs=16 count=1 2>/dev/null; echo \" $?\"");
  run.input = ProgramRun::Input::BYTES;
  run.inputBytes = "\x1b";
  EXPECT_EQ(runProgram(run).output, "\x1b 0\n");
}

TEST(ProgramRunTest, InputThatIsNeverReadDoesNotStall) {
  ProgramRun run = shell("exit 0");
  run.input = ProgramRun::Input::BYTES;
  run.inputBytes = std::string(1 << 20, 'x');
  EXPECT_EQ(runProgram(run).exitStatus, 0);
}

TEST(ProgramRunTest, EnvironmentAndWorkingDirectory) {
  TemporaryDirectory dir;
  ProgramRun run = shell("printf '%s|%s|%s' \"$LOOPMIX_A\" \"${HOME-unset}\" \"$(pwd -P)\"");
  run.environment["LOOPMIX_A"] = "1234";
  run.removedEnvironment = {"HOME"};
  run.workingDirectory = dir.path();
  RunResult result = runProgram(run);
  std::string expected = "1234|unset|";
  ASSERT_EQ(result.output.substr(0, expected.size()), expected);
  // The temporary directory may sit behind a symbolic link; compare the last component.
  EXPECT_EQ(result.output.substr(result.output.rfind('/')),
            dir.path().substr(dir.path().rfind('/')));
}

TEST(ProgramRunTest, FileSizeLimitMakesWritesFail) {
  TemporaryDirectory dir;
  ProgramRun run = shell("head -c 10000 /dev/zero > big; echo $?");
  run.workingDirectory = dir.path();
  run.fileSizeLimit = 4096;
  RunResult result = runProgram(run);
  EXPECT_EQ(result.signal, 0);  // SIGXFSZ does not kill it
  EXPECT_NE(result.output, "0\n");
  EXPECT_EQ(dir.readFile("big").value_or("").size(), 4096u);
}

TEST(ProgramRunTest, AddressSpaceLimit) {
  ProgramRun run = shell("ulimit -v");  // in KiB
  run.addressSpaceLimit = uint64_t{64} << 20;
  EXPECT_EQ(runProgram(run).output, "65536\n");
}

TEST(ProgramRunTest, SignalThatEndsTheProgram) {
  RunResult result = runProgram(shell("kill -TERM $$"));
  EXPECT_EQ(result.exitStatus, -1);
  EXPECT_EQ(result.signal, 15);
}

RunResult runMissingProgram() {
  ProgramRun run;
  run.program = "/nonexistent/program";
  run.launcher.clear();
  return runProgram(run);
}

TEST(ProgramRunTest, MissingProgramIsReported) {
  static RunResult result;  // the statement below cannot name a local variable
  EXPECT_NONFATAL_FAILURE(result = runMissingProgram(), "cannot run /nonexistent/program");
  EXPECT_FALSE(result.started);
}

}  // namespace
