// The Windows program started from Explorer: double-clicked, or with a sound dropped onto it. Its
// console is a window of its own, which closes when it ends; so one argument is the dropped sound,
// whose loop is made beside it with the default options, and the window waits for a key before it
// closes, whatever the program said last. Wine cannot open such a window for a test, so the runs
// here have no console at all and LOOPMIX_OWN_CONSOLE=1 makes the program take itself for one
// (own_console.h); the program's own test of the console's owners is in the platform's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::BANNER;
using test_support::PipeRun;
using test_support::ProgramRun;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

const std::vector<int16_t> SAMPLES = test_support::noiseSamples(3000);

std::string ewsRecording() {
  return test_support::text(
      test_support::ewsFile({test_support::parmChunk(test_support::countingWords(0x0100)),
                             test_support::chunk("BODY", test_support::le16s(SAMPLES))}));
}

// The recordings that each run finds in its folder.
void writeRecordings(const TemporaryDirectory& dir) {
  dir.writeFile("snd/pad.wav", test_support::monoWav(SAMPLES));
  dir.writeFile("snd/pad.ews", ewsRecording());
}

struct ExplorerCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string output;  // all that the window shows
  int exitStatus;
  std::string loop;        // the loop it makes, in snd/, or ""
  std::string sameAsLoop;  // the loop that an ordinary run to that name makes, with its options
  std::vector<std::string> options;
};

TEST(ExplorerStart, ADroppedSoundOrADoubleClickAndTheWindowWaitsForAKey) {
  if (!test_support::programForWindows()) {
    GTEST_SKIP() << "needs the Windows program: a POSIX program has no window of its own";
  }
  const ExplorerCase cases[] = {
      {"a WAV sound dropped onto it",
       {"snd/pad.wav"},
       test_support::completedRunOutput("SND/PAD.WAV", 100, "SND/PADLOOP.WAV"),
       0,
       "PADLOOP.WAV",
       "padloop.wav",
       {}},
      {"an EWS sound dropped onto it",
       {"snd/pad.ews"},
       test_support::completedRunOutput("SND/PAD.EWS", 100, "SND/PADLOOP.EWS"),
       0,
       "PADLOOP.EWS",
       "padloop.ews",
       {}},
      {"double-clicked", {}, BANNER + test_support::SYNTAX_TEXT, 1, "", "", {}},
      {"a dropped file that cannot be read",
       {"snd/none.wav"},
       BANNER + "Unable to open SND/NONE.WAV\n",
       1,
       "",
       "",
       {}},
      // A shortcut may give it a whole command line, which it reads as any other.
      {"a command line of its own",
       {"snd/pad.wav", "snd/loop.wav", "/T=3", "/S=64"},
       test_support::completedRunOutput("SND/PAD.WAV", 3, "SND/LOOP.WAV"),
       0,
       "LOOP.WAV",
       "loop.wav",
       {"/T=3", "/S=64"}},
  };
  for (const ExplorerCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    writeRecordings(dir);
    const Names recordings = dir.entries("snd");
    ProgramRun run = test_support::loopmixIn(dir, c.arguments);
    run.environment["LOOPMIX_OWN_CONSOLE"] = "1";
    run.input = ProgramRun::Input::BYTES;  // a pipe that stays open: nothing has pressed a key
    PipeRun running(run);
    ASSERT_TRUE(running.started());
    // Everything said, and the program still there: it reads the key given now, and only then
    // ends. One that did not wait would have ended without reading it.
    ASSERT_TRUE(running.waitUntil([&] { return running.output() == c.output; }))
        << running.output();
    ASSERT_TRUE(running.giveInput("k"));
    EXPECT_TRUE(running.waitUntil([&] { return running.unreadInput() == 0; }));
    RunResult result = running.wait();
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    Names expected = recordings;
    if (!c.loop.empty()) expected.push_back(c.loop);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries("snd"), expected);
    EXPECT_EQ(dir.entries(), (Names{"snd"}));
    if (c.loop.empty()) continue;
    // The loop is the one an ordinary run makes, to a name of the same base.
    TemporaryDirectory ordinary;
    writeRecordings(ordinary);
    std::vector<std::string> arguments = {c.arguments[0], "snd/" + c.sameAsLoop};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(runProgram(test_support::loopmixIn(ordinary, arguments)).exitStatus, 0);
    std::optional<std::string> made = dir.readFile("snd/" + c.loop);
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(made == ordinary.readFile("snd/" + c.loop));
  }
}

}  // namespace
