// Runs that share a working directory share its TEMP.TAP: eight at once, each with a source and a
// destination of its own, each make exactly the loop that it makes alone, and none of them leaves
// TEMP.TAP or any other file behind. (Two at once, and a run that waits while the directory is
// held, are in shared_directory_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::PipeRun;
using test_support::ProgramRun;
using test_support::RunResult;
using test_support::TemporaryDirectory;

constexpr int RUNS = 8;

std::string sourceName(int run) { return "in" + std::to_string(run) + ".wav"; }
std::string destinationName(int run) {
  return "OUT" + std::to_string(run) + (run % 2 == 0 ? ".WAV" : ".EWS");
}

// Sources, loop sizes, pass counts and clocks differ from run to run, so that a loop made from
// another run's TEMP.TAP shows; the loops are large enough that the runs overlap.
ProgramRun runNumber(const TemporaryDirectory& dir, int run) {
  return test_support::loopmixIn(
      dir,
      {sourceName(run), destinationName(run), "/T=" + std::to_string(200 + 37 * run),
       "/S=" + std::to_string(300000 + 1000 * run)},
      std::to_string(1000 + run));
}

TEST(ConcurrentRuns, EightAtOnceEachMakeWhatTheyMakeAlone) {
  TemporaryDirectory dir;
  std::vector<std::string> expectedEntries;
  for (int run = 0; run < RUNS; ++run) {
    ASSERT_TRUE(dir.writeFile(sourceName(run), test_support::monoWav(test_support::noiseSamples(
                                                   20000 + 500 * static_cast<uint32_t>(run)))));
    expectedEntries.push_back(destinationName(run));
    expectedEntries.push_back(sourceName(run));
  }
  std::sort(expectedEntries.begin(), expectedEntries.end());

  std::vector<std::optional<std::string>> alone;
  std::vector<std::string> aloneOutput;
  for (int run = 0; run < RUNS; ++run) {
    RunResult result = runProgram(runNumber(dir, run));
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    aloneOutput.push_back(result.output);
    alone.push_back(dir.readFile(destinationName(run)));
    ASSERT_TRUE(alone.back().has_value());
  }
  for (int run = 0; run < RUNS; ++run) ASSERT_TRUE(dir.writeFile(destinationName(run), "old"));

  std::vector<std::unique_ptr<PipeRun>> together;
  for (int run = 0; run < RUNS; ++run) {
    together.push_back(std::make_unique<PipeRun>(runNumber(dir, run)));
    ASSERT_TRUE(together.back()->started());
  }
  for (int run = 0; run < RUNS; ++run) {
    SCOPED_TRACE(run);
    RunResult result = together[run]->wait();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, aloneOutput[run]);
    EXPECT_TRUE(dir.readFile(destinationName(run)) == alone[run]);
  }
  EXPECT_EQ(dir.entries(), expectedEntries);
}

}  // namespace
