// SIGINT and SIGTERM while the program mixes and while it writes the destination: it ends by that
// signal (a shell shows 128 + its number), puts the terminal back as it was, and leaves no
// temporary file of the destination; the earlier destination is untouched. TEMP.TAP stays when
// the mix had been written, as after any failure that follows the mix stage.
//
// Nothing here rests on timing: the run is stopped (SIGSTOP) once its output, its input or its
// files show that it has reached the point, the test checks where it stands, and only then sends
// the signal, which the run takes as soon as it is let go on. The runs are long enough that they
// are always caught there.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <optional>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/running_program.h"
#include "support/temporary_directory.h"

namespace {

using test_support::ProgramRun;
using test_support::replacementFiles;
using test_support::RunningProgram;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using Console = RunningProgram::Console;
using Names = std::vector<std::string>;

const std::string kEarlier = "the earlier destination";

enum class Point { mixing, writing };

// Mixing: 65535 passes into a loop of 4 million cells take a good second. Writing: one pass into
// a loop of 8 million samples, so that the destination is 16 MB.
constexpr uint32_t kWrittenLoop = 8000000;

ProgramRun runUntil(const TemporaryDirectory& dir, Point point, Console console) {
  ProgramRun run;
  run.workingDirectory = dir.path();
  run.environment["SOURCE_DATE_EPOCH"] = "1000";
  if (point == Point::mixing) {
    run.arguments = {"in.wav", "out.wav", "/T=65535", "/S=4000000"};
  } else {
    run.arguments = {"in.wav", "out.wav", "/T=1", "/S=" + std::to_string(kWrittenLoop)};
  }
  if (console == Console::pipes) {
    // The mix polls the keyboard before every pass: the key is gone once the passes have begun.
    run.input = ProgramRun::Input::bytes;
    run.inputBytes = "k";
  }
  return run;
}

// Waits until the run is at the point and stops it there. On a terminal the output shows each
// step at once; through a pipe it comes only at the end, so the input read and the files show it.
void stopAt(RunningProgram& running, const TemporaryDirectory& dir, Point point, Console console) {
  bool reached;
  if (console == Console::terminal) {
    reached = running.waitForOutput(point == Point::mixing ? "  Working " : "  Writing ");
  } else if (point == Point::mixing) {
    reached = running.waitUntil([&] { return running.unreadInput() == 0; });
  } else {
    reached =
        running.waitUntil([&] { return !replacementFiles(dir.entries(), "OUT.WAV").empty(); });
  }
  ASSERT_TRUE(reached) << running.output();
  ASSERT_TRUE(running.stop());
  if (point == Point::mixing) {
    // Still mixing: the passes have not been normalized, TEMP.TAP not created.
    ASSERT_EQ(running.output().find("Normalizing"), std::string::npos);
    ASSERT_FALSE(dir.exists("TEMP.TAP")) << "the mix ended before the run could be stopped";
  } else {
    ASSERT_EQ(replacementFiles(dir.entries(), "OUT.WAV").size(), 1u)
        << "the destination was written before the run could be stopped";
  }
}

TEST(Signals, EndTheRunAndLeaveThingsAsTheyWere) {
  struct Case {
    int signal;
    Point point;
    Console console;
  };
  const Case cases[] = {
      {SIGINT, Point::mixing, Console::terminal},  {SIGTERM, Point::mixing, Console::terminal},
      {SIGINT, Point::writing, Console::terminal}, {SIGTERM, Point::writing, Console::terminal},
      {SIGINT, Point::mixing, Console::pipes},     {SIGTERM, Point::mixing, Console::pipes},
      {SIGINT, Point::writing, Console::pipes},    {SIGTERM, Point::writing, Console::pipes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) +
                 (c.point == Point::mixing ? " while mixing" : " while writing") +
                 (c.console == Console::terminal ? " on a terminal" : " through pipes"));
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("in.wav", test_support::sourceWav(200000)));
    ASSERT_TRUE(dir.writeFile("OUT.WAV", kEarlier));
    RunningProgram running(runUntil(dir, c.point, c.console), c.console);
    ASSERT_TRUE(running.started());
    stopAt(running, dir, c.point, c.console);
    if (c.console == Console::terminal) {
      EXPECT_FALSE(running.terminalAsBefore()) << "the run holds the terminal in key mode";
    }
    running.signal(c.signal);
    RunResult result = running.finish();

    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.exitStatus, -1);
    if (c.console == Console::terminal) {
      EXPECT_TRUE(running.terminalAsBefore());
    }
    EXPECT_EQ(replacementFiles(dir.entries(), "OUT.WAV"), Names{});
    if (c.point == Point::mixing) {
      EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "in.wav"}));
      EXPECT_EQ(dir.readFile("OUT.WAV"), kEarlier);
    } else {
      EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "TEMP.TAP", "in.wav"}));
      // The signal is held back only while the finished file is renamed over the destination;
      // caught in those few instructions, the run ends right after with the new loop whole.
      std::optional<std::string> destination = dir.readFile("OUT.WAV");
      ASSERT_TRUE(destination.has_value());
      EXPECT_TRUE(*destination == kEarlier || destination->size() == 44 + 2 * (kWrittenLoop + 1))
          << destination->size();
    }
  }
}

}  // namespace
