// Runs a program (by default the built loopmix) as a child process, the way a user's shell
// would, and hands back the raw bytes it wrote and how it ended: runProgram to its end, PipeRun
// left running for a test that acts on it while it works. A test may hold such a run still where
// it stands (stopChild) and see it wait for a lock (awaitLockWaiter). End-to-end tests use them.
//
//   ProgramRun run;
//   run.arguments = {"in.wav", "out.wav"};
//   run.input = ProgramRun::Input::BYTES;   // standard input is a pipe
//   run.inputBytes = "\x1b";                // that holds one Escape, there before the child starts
//   run.environment["SOURCE_DATE_EPOCH"] = "1234";
//   run.workingDirectory = dir.path();
//   run.fileSizeLimit = 4096;               // writes beyond 4 KiB fail (EFBIG)
//   RunResult result = runProgram(run);
//   EXPECT_EQ(result.exitStatus, 1);
//
//   PipeRun running(run);                   // run.inputBytes are in the pipe already
//   ASSERT_TRUE(running.waitUntil([&] { return running.unreadInput() == 0; }));
//   RunResult ended = running.wait();
//
// The child gets the test's own environment with the changes asked for, default signal
// dispositions and an empty signal mask. As much of the input as the pipe holds (64 KiB on Linux)
// is in it before the child starts, so a program that looks at its input early finds it there.
// runProgram waits for the program to end; the test's time limit guards against one that never
// does. Every other wait is bounded by PATIENCE_MS; the bound is generous and never decides a
// result.
#ifndef LOOPMIX_TESTS_SUPPORT_PROGRAM_RUN_H_
#define LOOPMIX_TESTS_SUPPORT_PROGRAM_RUN_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The program built beside the tests.
inline constexpr const char* LOOPMIX_BINARY_PATH = LOOPMIX_BINARY;

// The program under test: the file that the environment variable LOOPMIX_PROGRAM names (a build
// for another processor or system, say build-arm64/loopmix), else the one built beside the tests.
const std::string& programUnderTest();

// What starts the program under test: the words of LOOPMIX_LAUNCHER (an emulator such as
// "qemu-aarch64 -L /usr/aarch64-linux-gnu"), the first one found on PATH; none when it is unset.
const std::vector<std::string>& programLauncher();

// The program under test as a shell command: the launcher's words and the program, each quoted.
std::string programCommandLine();

// Whether the program under test is built for Windows (and runs here under a launcher such as
// wine): the environment variable LOOPMIX_PROGRAM_SYSTEM says so ("windows", or "posix" or
// "wasi"), else the program's file name ending in ".exe" does.
bool programForWindows();

// Why a test that needs what only a POSIX program has cannot run: empty for a POSIX program, else
// a sentence naming what the test needs. SKIP_UNLESS_POSIX_PROGRAM skips by it.
std::string posixOnly(const std::string& needs);

// Whether the program under test is the browser build (WebAssembly with WASI, run here under
// node): LOOPMIX_PROGRAM_SYSTEM says so ("wasi"), else the program's file name ending in ".wasm".
// It has POSIX names and files, but no threads, keyboard, signals, permissions or locks.
bool programForWasi();

// Why a test that needs what the browser build lacks cannot run: empty for any other program, else
// a sentence naming what the test needs. SKIP_IN_BROWSER_BUILD skips by it.
std::string notInBrowserBuild(const std::string& needs);

// Why a test that limits the program's address space cannot run under the launcher, whose own
// memory the limit would count too; empty without a launcher.
std::string addressSpaceLimitUnfit();

// Skips the test with why as the message, unless why (a std::string: one of the reasons above) is
// empty. Only in the body of a test, whose GTEST_SKIP returns from it.
#define SKIP_FOR_REASON(why)                                   \
  do {                                                         \
    if (std::string skipReason = (why); !skipReason.empty()) { \
      GTEST_SKIP() << skipReason;                              \
    }                                                          \
  } while (false)

// Skips the test when the program under test is built for Windows; needs names what the test needs
// that only a POSIX program has, for the message:
//   SKIP_UNLESS_POSIX_PROGRAM("pseudo-terminals");
#define SKIP_UNLESS_POSIX_PROGRAM(needs) SKIP_FOR_REASON(::test_support::posixOnly(needs))

// Skips the test when the program under test is the browser build; needs names what the test needs
// that it lacks, for the message:
//   SKIP_IN_BROWSER_BUILD("signals");
#define SKIP_IN_BROWSER_BUILD(needs) SKIP_FOR_REASON(::test_support::notInBrowserBuild(needs))

struct ProgramRun {
  enum class Input {
    DEV_NULL,  // standard input is /dev/null: it is at its end at once
    CLOSED,    // no standard input at all (descriptor 0 closed)
    BYTES,     // a pipe that holds inputBytes, then its end
  };

  // The program file to run; its name is also the child's argv[0], unless a launcher comes first.
  std::string program = programUnderTest();
  // The words put before program, the first of them the file run: the program under test's
  // launcher. A test that runs another program clears it.
  std::vector<std::string> launcher = programLauncher();
  // The arguments after argv[0].
  std::vector<std::string> arguments;

  Input input = Input::DEV_NULL;
  std::string inputBytes;  // for Input::BYTES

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

// A run left running, with pipes for its standard input, output and error: for tests that act on
// it while it works (look at its files, stop it, send it a signal) or run several at once. The
// input pipe stays open while the program runs, so that a test can tell when the program has read
// what was put there.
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

  // Puts more bytes into the input pipe of a run whose input is Input::BYTES, as keys typed while
  // it runs. False when they cannot all go in (the program has ended, or the input is closed).
  bool giveInput(const std::string& bytes);

  // What the program has written to its standard output so far (as collected by waitUntil).
  const std::string& output() const { return result_.output; }

  // Collects output while it checks condition about every millisecond. False when the program
  // ended, or PATIENCE_MS passed, before the condition held.
  bool waitUntil(const std::function<bool()>& condition);

  // Closes the input, waits for the program to end (a program still running after PATIENCE_MS is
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

// Holding a running program still where it is: a test stops it once its output, its input or its
// files show that it has reached a point, checks where it stands, and only then sends it a signal,
// which it takes before it does anything else. So a test of "a signal while it writes" rests on
// what it saw, not on timing.
//
// Stops the child pid (SIGSTOP) and waits until it has stopped. False when it ended first, or did
// not stop within PATIENCE_MS. The child stays for its runner to reap.
bool stopChild(int pid);

// Sends signal to the stopped child pid, then lets it go on (SIGCONT).
void signalStopped(int pid, int signal);

// Holding it still while it has a file open: where it stands within a stage that prints nothing
// (writing its intermediate file, reading it back) shows only in the files it has open.
enum class FileUse { NONE, READING, WRITING };

// Whether the system lists each process's open files and how they are open (/proc/<pid>/fd and
// fdinfo, on Linux).
bool openFilesListed();

// How the process pid has the file at path open (the same file, by its device and inode), as the
// system lists it; NONE also where it does not list them.
FileUse fileUse(int pid, const std::string& path);

// Waits until condition holds, stops the run (stopChild) and looks again: a run that moved on
// before it stopped is let go on (SIGCONT) and caught the next time. False when the run ended, or
// PATIENCE_MS passed at one wait, first. On true the run is stopped where the condition holds.
bool stopWhere(PipeRun& run, const std::function<bool()>& condition);

// Whether a process waits for a lock on a file: what a test of runs that take turns needs to know
// before it lets the first one go.
//
// Whether the system lists its locks and their waiters (/proc/locks, on Linux).
bool lockWaitersListed();

// Waits, at most PATIENCE_MS, until some process is queued for a lock on the file or directory at
// path, as /proc/locks lists it ("->" before a waiter). False when none came, or where the locks
// are not listed.
bool awaitLockWaiter(const std::string& path);

// The steps of starting a program as a child that the runners here and TerminalRun share, not for
// tests themselves: the child's environment and argument vectors, made before the fork, and the
// steps between fork and exec (only async-signal-safe calls there).
namespace child_start {

// The test's own environment with the changes that run asks for.
std::vector<std::string> childEnvironment(const ProgramRun& run);

// run.program followed by run.arguments.
std::vector<std::string> childArguments(const ProgramRun& run);

// The texts as the null-terminated array that exec takes; they must outlive it.
std::vector<char*> pointers(std::vector<std::string>& texts);

// In the child: default dispositions for every signal and an empty signal mask.
void resetSignals();

// In the child, after resetSignals: the limits that run asks for (with SIGXFSZ ignored under a
// file size limit). False when a limit cannot be set.
bool applyLimits(const ProgramRun& run);

// In the child: reports errno through report (a close-on-exec pipe, so that a successful exec
// reports nothing) and ends with status 127.
[[noreturn]] void failInChild(int report);

// In the parent, right after the fork of child (-1: the fork failed): waits until the child runs
// run.program, which closes the read end report, and returns child. When the fork failed or the
// child could not get to the program, adds a test failure, reaps the child and returns -1. Closes
// report.
int awaitProgram(int child, int report, const ProgramRun& run);

}  // namespace child_start

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_PROGRAM_RUN_H_
