// A destination's temporary file that a run killed outright left beside it is removed by the next
// run that writes a destination in that directory; the one that a live run is writing stays (here
// the run is stopped where it writes, and still holds it), and that run finishes its loop after
// all. Nothing else of the directory is touched, also not a user's file that only looks like such
// a temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::PipeRun;
using test_support::ProgramRun;
using test_support::replacementFiles;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

// One pass into a loop of 8 million samples: the destination is 16 MB, written long enough for a
// run to be caught at it.
constexpr uint32_t LOOP = 8000000;
const std::string LOOKALIKE = ".song.wav.backup01";

// A run in its own working directory (each has a TEMP.TAP of its own, so the runs do not wait for
// each other) that writes destination beside the source.
ProgramRun runIn(const TemporaryDirectory& dir, const std::string& work,
                 const std::string& destination, uint32_t loop) {
  ProgramRun run = test_support::loopmixIn(
      dir, {"../in.wav", "../" + destination, "/T=1", "/S=" + std::to_string(loop)});
  run.workingDirectory = dir.pathOf(work);
  return run;
}

// Whether the run writes destination: its temporary file holds bytes already. (Right after it has
// made the file and before its lock is on it, a run that removed the file would only make it
// make another.)
bool writing(const TemporaryDirectory& dir, const std::string& destination) {
  Names files = replacementFiles(dir.entries(), destination);
  std::error_code error;
  return files.size() == 1 && std::filesystem::file_size(dir.pathOf(files[0]), error) > 0 && !error;
}

// Starts writing destination and stops where it writes it.
bool stopWhileWriting(const TemporaryDirectory& dir, PipeRun& run, const std::string& destination) {
  return run.started() && test_support::stopWhere(run, [&] { return writing(dir, destination); });
}

TEST(AbandonedReplacement, RemovedByTheNextRunWhileALiveOneStays) {
  SKIP_IN_BROWSER_BUILD(
      "locks on files, by which a killed run's replacement file is told from a live one's");
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("in.wav", test_support::monoWav(test_support::noiseSamples(20000))));
  ASSERT_TRUE(dir.writeFile(LOOKALIKE, "keep me"));
  for (const char* work : {"a", "b", "c"}) ASSERT_TRUE(dir.makeDirectory(work));

  PipeRun killed(runIn(dir, "a", "A.WAV", LOOP));
  ASSERT_TRUE(stopWhileWriting(dir, killed, "A.WAV"));
  test_support::signalStopped(killed.pid(), SIGKILL);
  EXPECT_EQ(killed.wait().signal, SIGKILL);
  ASSERT_EQ(replacementFiles(dir.entries(), "A.WAV").size(), 1u) << "nothing was left to remove";

  PipeRun live(runIn(dir, "b", "B.WAV", LOOP));
  ASSERT_TRUE(stopWhileWriting(dir, live, "B.WAV"));
  const Names liveFile = replacementFiles(dir.entries(), "B.WAV");

  RunResult next = runProgram(runIn(dir, "c", "C.WAV", 1000));
  EXPECT_EQ(next.exitStatus, 0) << next.output;
  EXPECT_EQ(replacementFiles(dir.entries(), "A.WAV"), Names{});
  EXPECT_EQ(replacementFiles(dir.entries(), "B.WAV"), liveFile);

  ::kill(live.pid(), SIGCONT);
  RunResult finished = live.wait();
  EXPECT_EQ(finished.exitStatus, 0) << finished.output;
  std::optional<std::string> loop = dir.readFile("B.WAV");
  ASSERT_TRUE(loop.has_value());
  EXPECT_EQ(loop->size(), 44 + 2 * (LOOP + 1));
  EXPECT_EQ(dir.entries(), (Names{LOOKALIKE, "B.WAV", "C.WAV", "a", "b", "c", "in.wav"}));
  EXPECT_EQ(dir.readFile(LOOKALIKE), "keep me");
  // The killed run could not remove its TEMP.TAP either, nor the key of its turn with the
  // directory; both are left for the next run there, and the key is taken away here.
  EXPECT_EQ(dir.entries("a"), Names{"TEMP.TAP"});
  (void)::unlink(test_support::turnKeyOf(dir.pathOf("a")).c_str());
}

}  // namespace
