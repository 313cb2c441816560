// Runs in one directory share its TEMP.TAP, so they take turns with it: a run waits while another
// holds the directory, and runs started together both make their own loops and leave nothing
// behind.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/working_directory_lock.h"
#include "support/forked_child.h"
#include "support/program_run.h"
#include "support/reference_loop.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::completedRunOutput;
using test_support::LoopSettings;
using test_support::RunResult;
using test_support::TemporaryDirectory;

struct LoopRun {
  const char* destination;
  LoopSettings settings;
  std::string written;

  std::vector<std::string> arguments() const {
    return test_support::loopArguments("in.wav", destination, settings);
  }
};

// Loops of a few hundred thousand cells: their TEMP.TAP takes long enough to write and read that
// two runs sharing it unguarded would spoil each other's loop.
const LoopRun RUNS[] = {
    {"a.wav", {3, 200000, false, true, 0}, "A.WAV"},
    {"b.wav", {4, 150000, false, false, 0}, "B.WAV"},
};

const std::vector<int16_t>& source() {
  static const std::vector<int16_t> samples = test_support::noiseSamples(30000);
  return samples;
}

void expectLoop(const TemporaryDirectory& dir, const LoopRun& run, const RunResult& result) {
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(result.output, completedRunOutput("IN.WAV", run.settings.passes, run.written));
  EXPECT_TRUE(dir.readFile(run.written) ==
              test_support::monoWav(test_support::referenceLoop(source(), run.settings), 22321));
}

TEST(SharedDirectory, TwoRunsAtOnce) {
  SKIP_IN_BROWSER_BUILD("locks on files, by which runs in one directory take turns");
  TemporaryDirectory dir;
  dir.writeFile("in.wav", test_support::monoWav(source()));
  RunResult results[2];
  std::thread second(
      [&] { results[1] = runProgram(test_support::loopmixIn(dir, RUNS[1].arguments())); });
  results[0] = runProgram(test_support::loopmixIn(dir, RUNS[0].arguments()));
  second.join();
  expectLoop(dir, RUNS[0], results[0]);
  expectLoop(dir, RUNS[1], results[1]);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"A.WAV", "B.WAV", "in.wav"}));
}

// Another process holds the directory as a run does from the creation of its TEMP.TAP to its
// deletion. The run mixes, then waits for it before it touches TEMP.TAP, and goes on when it lets
// go.
TEST(SharedDirectory, RunWaitsWhileTheDirectoryIsHeld) {
  SKIP_UNLESS_POSIX_PROGRAM(
      "the directory held by this system's lock, where a Windows program takes turns through a "
      "named mutex (a Windows unit test's)");
  SKIP_IN_BROWSER_BUILD("locks on files, by which runs in one directory take turns");
  if (!test_support::lockWaitersListed()) {
    GTEST_SKIP() << "the system does not list waiters for locks (/proc/locks)";
  }
  TemporaryDirectory dir;
  dir.writeFile("in.wav", test_support::monoWav(source()));
  test_support::Pipe held;
  test_support::Pipe letGo;
  test_support::ForkedChild holder([&] {
    test_support::ScopedWorkingDirectory inside(dir.path());
    if (!platform::holdWorkingDirectory()) return 1;
    test_support::writeBytes(held.writeEnd(), "h");
    test_support::readBytes(letGo.readEnd(), 1);
    platform::releaseWorkingDirectory();
    return 0;
  });
  ASSERT_EQ(test_support::readBytes(held.readEnd(), 1), "h");

  std::atomic<bool> done = false;
  RunResult result;
  std::thread run([&] {
    result = runProgram(test_support::loopmixIn(dir, RUNS[0].arguments()));
    done = true;
  });
  EXPECT_TRUE(test_support::awaitLockWaiter(dir.path())) << "the run did not wait";
  EXPECT_FALSE(done);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});
  test_support::writeBytes(letGo.writeEnd(), "g");
  run.join();
  EXPECT_EQ(test_support::exitCode(holder.wait()), 0);
  expectLoop(dir, RUNS[0], result);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"A.WAV", "in.wav"}));
}

}  // namespace
