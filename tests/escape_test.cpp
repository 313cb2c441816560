// Escape cancels a run while it mixes; every other key is read and has no effect. From a pipe every
// byte is a key. On a terminal a lone ESC is Escape and an escape sequence (an arrow key) is some
// other key, and the terminal's mode is as it was before the run however the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/reference_loop.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"
#include "support/terminal_run.h"

namespace {

using test_support::BANNER;
using test_support::ProgramRun;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using test_support::TerminalRun;

// The keys are in the pipe before the program starts, so they wait at the first poll, before the
// first pass: an Escape among them ends the run before any progress line. The browser build has no
// keyboard (its page cancels a run by ending the program): no byte of its input is a key, and
// every run is made whole.
TEST(Escape, KeysFromAPipe) {
  const bool keyboard = !test_support::programForWasi();
  struct Case {
    const char* what;
    ProgramRun::Input input;
    std::string keys;
    bool cancels;
  };
  const Case cases[] = {
      {"Escape", ProgramRun::Input::BYTES, "\x1b", true},
      {"Escape after another key", ProgramRun::Input::BYTES, "x\x1b", true},
      // Every key waiting at a poll is read there, Escape included, up to a full pipe.
      {"Escape behind many keys", ProgramRun::Input::BYTES, std::string(60000, 'k') + "\x1b", true},
      {"other keys", ProgramRun::Input::BYTES, "abc", false},
      {"more keys than the run reads", ProgramRun::Input::BYTES, std::string(1 << 20, 'y'), false},
      {"no standard input", ProgramRun::Input::CLOSED, "", false},
  };
  std::vector<int16_t> source = test_support::noiseSamples(500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    dir.writeFile("in.wav", test_support::monoWav(source));
    ProgramRun program = test_support::loopmixIn(dir, {"in.wav", "out.wav", "/R", "/T=5", "/S=64"});
    program.input = c.input;
    program.inputBytes = c.keys;
    RunResult result = runProgram(program);
    if (c.cancels && keyboard) {
      EXPECT_EQ(result.output, BANNER + "  Reading IN.WAV\n");
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});  // no TEMP.TAP either
    } else {
      EXPECT_EQ(result.output, test_support::completedRunOutput("IN.WAV", 5, "OUT.WAV"));
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_TRUE(dir.readFile("OUT.WAV") ==
                  test_support::monoWav(
                      test_support::referenceLoop(source, {5, 64, false, true, 0}), 22321));
    }
  }
}

// A mix long enough that a key typed once its first progress line has appeared comes while it
// still works: 65535 passes of a source of two million samples into four million cells take a
// second or more of mixing on a fast machine.
class TerminalEscape : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TemporaryDirectory;
    dir_->writeFile("long.wav", test_support::monoWav(test_support::noiseSamples(2000000)));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static ProgramRun longRun() {
    return test_support::loopmixIn(*dir_, {"long.wav", "out.wav", "/T=65535", "/S=4000000"});
  }

  static TemporaryDirectory* dir_;
};

TemporaryDirectory* TerminalEscape::dir_ = nullptr;

struct TerminalCase {
  const char* what;
  std::string after;  // the output after which the keys are typed
  std::string keys;
  int exitStatus;  // -1: ended by a signal
  int signal;
};

const std::string FIRST_PROGRESS = "  Working ";
// The passes are recorded at once and laid into the loop by one long transform, along which the
// percentages come; Escape still cancels half way through that work.
const std::string HALF_WAY = "  Working 50% < Press ESC to cancel >\r";

TEST_F(TerminalEscape, KeysDuringTheMix) {
  SKIP_UNLESS_POSIX_PROGRAM("pseudo-terminals (a console is a Windows unit test's)");
  SKIP_IN_BROWSER_BUILD("a keyboard and a terminal");
  const TerminalCase cases[] = {
      {"Escape cancels", FIRST_PROGRESS, "\x1b", 1, 0},
      {"Escape half way through the transform", HALF_WAY, "\x1b", 1, 0},
      {"an arrow key does not", FIRST_PROGRESS, "\x1b[A", 0, 0},
      {"a key of the F-row does not either", FIRST_PROGRESS, "\x1b[15~", 0, 0},
      {"Ctrl+C interrupts", FIRST_PROGRESS, "\x03", -1, SIGINT},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun run(longRun());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForOutput(c.after)) << run.output();
    run.type(c.keys);
    RunResult result = run.wait();
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(run.mode(), run.modeBefore());
    // The keys are not echoed.
    EXPECT_EQ(result.output.find("^["), std::string::npos);
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
    EXPECT_FALSE(dir_->exists("TEMP.TAP"));
    if (c.exitStatus == 0) {
      EXPECT_NE(result.output.find("  Normalizing gain\r\n  Writing OUT.WAV\r\n"),
                std::string::npos);
      EXPECT_TRUE(dir_->exists("OUT.WAV"));
    } else {
      EXPECT_EQ(result.output.find("Normalizing"), std::string::npos);
      EXPECT_FALSE(dir_->exists("OUT.WAV"));
    }
    if (c.exitStatus == 1) {
      // Escape ends the run without a word: the last output is a progress line. (Ctrl+C may
      // make the terminal drop output that is on its way.)
      const std::string progressEnd = "% < Press ESC to cancel >\r";
      EXPECT_EQ(result.output.substr(result.output.size() -
                                     std::min(result.output.size(), progressEnd.size())),
                progressEnd);
    }
    std::filesystem::remove(dir_->pathOf("OUT.WAV"));
  }
}

// A run that completes untouched leaves the terminal as it found it, too.
TEST(Escape, TerminalModeAfterACompletedRun) {
  SKIP_UNLESS_POSIX_PROGRAM("pseudo-terminals (a console is a Windows unit test's)");
  TemporaryDirectory dir;
  dir.writeFile("in.wav", test_support::monoWav(test_support::noiseSamples(500)));
  TerminalRun run(test_support::loopmixIn(dir, {"in.wav", "out.wav", "/T=5", "/S=64"}));
  RunResult result = run.wait();
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(run.mode(), run.modeBefore());
  EXPECT_TRUE(dir.exists("OUT.WAV"));
}

}  // namespace
