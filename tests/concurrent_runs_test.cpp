// Runs that share a working directory share its TEMP.TAP: eight at once, each with a source and a
// destination of its own, each make exactly the loop that it makes alone, and none of them leaves
// TEMP.TAP or any other file behind, also in a folder that they may add to but not read. (Two at
// once, and a run that waits while the directory is held, are in shared_directory_test.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/other_user.h"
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

// A folder that cannot be read holds no name that could be found without regard to case: there
// the sources are named as the program turns their names, in capitals.
std::string sourceName(int run, bool capitals) {
  return (capitals ? "IN" : "in") + std::to_string(run) + (capitals ? ".WAV" : ".wav");
}
std::string destinationName(int run) {
  return "OUT" + std::to_string(run) + (run % 2 == 0 ? ".WAV" : ".EWS");
}

// Sources, loop sizes, pass counts and clocks differ from run to run, so that a loop made from
// another run's TEMP.TAP shows; the loops are large enough that the runs overlap.
ProgramRun runNumber(const TemporaryDirectory& dir, int run, bool capitals) {
  return test_support::loopmixIn(
      dir,
      {sourceName(run, capitals), destinationName(run), "/T=" + std::to_string(200 + 37 * run),
       "/S=" + std::to_string(300000 + 1000 * run)},
      std::to_string(1000 + run));
}

// The eight runs in dir one after the other, then all at once: each makes the loop and prints what
// it did alone. program and user: a copy of the program that user runs, where the test runs the
// program as another user.
void expectEachAsAlone(const TemporaryDirectory& dir, bool capitals,
                       const std::optional<std::string>& program, std::optional<uint32_t> user) {
  auto runOf = [&](int run) {
    ProgramRun started = runNumber(dir, run, capitals);
    if (program.has_value()) started.program = *program;
    return started;
  };
  std::vector<std::optional<std::string>> alone;
  std::vector<std::string> aloneOutput;
  for (int run = 0; run < RUNS; ++run) {
    RunResult result = PipeRun(runOf(run), user).wait();
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    aloneOutput.push_back(result.output);
    alone.push_back(dir.readFile(destinationName(run)));
    ASSERT_TRUE(alone.back().has_value());
  }
  for (int run = 0; run < RUNS; ++run) ASSERT_TRUE(dir.writeFile(destinationName(run), "old"));

  std::vector<std::unique_ptr<PipeRun>> together;
  for (int run = 0; run < RUNS; ++run) {
    together.push_back(std::make_unique<PipeRun>(runOf(run), user));
    ASSERT_TRUE(together.back()->started());
  }
  for (int run = 0; run < RUNS; ++run) {
    SCOPED_TRACE(run);
    RunResult result = together[run]->wait();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, aloneOutput[run]);
    EXPECT_TRUE(dir.readFile(destinationName(run)) == alone[run]);
  }
}

// Sources of their own, of sizes that differ from run to run; the names that the directory holds
// once the runs are done: the sources and the loops.
std::vector<std::string> plantSources(const TemporaryDirectory& dir, bool capitals) {
  std::vector<std::string> entries;
  for (int run = 0; run < RUNS; ++run) {
    EXPECT_TRUE(
        dir.writeFile(sourceName(run, capitals), test_support::monoWav(test_support::noiseSamples(
                                                     20000 + 500 * static_cast<uint32_t>(run)))));
    entries.push_back(destinationName(run));
    entries.push_back(sourceName(run, capitals));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST(ConcurrentRuns, EightAtOnceEachMakeWhatTheyMakeAlone) {
  SKIP_IN_BROWSER_BUILD("locks on files, by which runs in one directory take turns");
  TemporaryDirectory dir;
  std::vector<std::string> expectedEntries = plantSources(dir, false);
  expectEachAsAlone(dir, false, std::nullopt, std::nullopt);
  EXPECT_EQ(dir.entries(), expectedEntries);
}

// A folder that its users may add to but not read (mode 0333, a drop folder) cannot be locked
// itself: the runs take turns all the same, through the folder's key in /tmp, which is gone again
// once they are done. Root may read any folder, so as root the runs are made by user 65534, which
// owns the folder, with a copy of the program it can reach.
TEST(ConcurrentRuns, InAFolderThatCannotBeReadEachMakeWhatTheyMakeAlone) {
  SKIP_UNLESS_POSIX_PROGRAM("POSIX permissions and runs as another user");
  SKIP_IN_BROWSER_BUILD("locks on files, by which runs in one directory take turns");
  TemporaryDirectory programHome;
  std::optional<std::string> program;
  std::optional<uint32_t> user;
  TemporaryDirectory dir;
  std::vector<std::string> expectedEntries = plantSources(dir, true);
  if (::geteuid() == 0) {
    if (!test_support::reachableByOthers(dir.path()) ||
        !test_support::reachableByOthers(programHome.path())) {
      GTEST_SKIP() << "the scratch folders under " << dir.path()
                   << " cannot be reached by user 65534; set TMPDIR to a folder that can";
    }
    program = test_support::programForOthers(programHome);
    ASSERT_TRUE(program.has_value()) << "cannot copy the program into " << programHome.path();
    user = test_support::NOBODY;
    ASSERT_EQ(::chown(dir.path().c_str(), *user, *user), 0);
  }
  const std::string key = test_support::turnKeyOf(dir.path());
  ASSERT_FALSE(key.empty());
  // One that a run ended outright left for an earlier folder of this inode would stay.
  (void)::unlink(key.c_str());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0333), 0);
  expectEachAsAlone(dir, true, program, user);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  EXPECT_EQ(dir.entries(), expectedEntries);
  EXPECT_NE(::access(key.c_str(), F_OK), 0) << key << " is left";
}

}  // namespace
