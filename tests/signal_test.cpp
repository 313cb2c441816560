// SIGINT, SIGTERM and SIGHUP while the program mixes, while it writes TEMP.TAP, while it reads it
// back and while it writes the destination: it ends by that signal (a shell shows 128 + its
// number), puts the terminal back as it was, and leaves neither TEMP.TAP, written or not, nor a
// temporary file of the destination; the earlier destination is untouched.
//
// Nothing here rests on timing: the run is stopped (SIGSTOP) once its output, its input or its
// files show that it has reached the point, the test checks where it stands, and only then sends
// the signal, which the run takes as soon as it is let go on. The runs are long enough that they
// are always caught there.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"
#include "support/terminal_run.h"

namespace {

using test_support::FileUse;
using test_support::PipeRun;
using test_support::ProgramRun;
using test_support::replacementFiles;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using test_support::TerminalRun;
using Names = std::vector<std::string>;

const std::string EARLIER = "the earlier destination";

enum class Point { MIXING, WRITING_TAPE, READING_TAPE, WRITING };

// Mixing: 65535 passes into a loop of 4 million cells take a good second. Writing: one pass into
// a loop of 8 million samples, so that the destination is 16 MB. The intermediate file: one pass
// into 24 million cells, which TEMP.TAP holds in 96 MB, written and read back in tens of
// milliseconds or more.
constexpr uint32_t WRITTEN_LOOP = 8000000;
constexpr uint32_t TAPE_LOOP = 24000000;

ProgramRun runUntil(const TemporaryDirectory& dir, Point point) {
  switch (point) {
    case Point::MIXING:
      return test_support::loopmixIn(dir, {"in.wav", "out.wav", "/T=65535", "/S=4000000"});
    case Point::WRITING_TAPE:
    case Point::READING_TAPE:
      return test_support::loopmixIn(
          dir, {"in.wav", "out.wav", "/T=1", "/S=" + std::to_string(TAPE_LOOP)});
    case Point::WRITING:
      break;
  }
  return test_support::loopmixIn(
      dir, {"in.wav", "out.wav", "/T=1", "/S=" + std::to_string(WRITTEN_LOOP)});
}

// How the run has TEMP.TAP open at the tape's points.
FileUse tapeUse(Point point) {
  return point == Point::WRITING_TAPE ? FileUse::WRITING : FileUse::READING;
}

bool atTape(const TemporaryDirectory& dir, int pid, Point point) {
  return test_support::fileUse(pid, dir.pathOf("TEMP.TAP")) == tapeUse(point);
}

// Whether the stopped run stands at the point: still mixing (TEMP.TAP not yet created), writing
// TEMP.TAP or reading it back (open so, and the destination not yet begun), or writing the
// destination (its temporary file there, not yet renamed).
void expectStoppedAt(const TemporaryDirectory& dir, int pid, Point point) {
  switch (point) {
    case Point::MIXING:
      ASSERT_FALSE(dir.exists("TEMP.TAP")) << "the mix ended before the run could be stopped";
      return;
    case Point::WRITING_TAPE:
    case Point::READING_TAPE:
      ASSERT_TRUE(atTape(dir, pid, point));
      ASSERT_EQ(replacementFiles(dir.entries(), "OUT.WAV"), Names{});
      return;
    case Point::WRITING:
      break;
  }
  ASSERT_EQ(replacementFiles(dir.entries(), "OUT.WAV").size(), 1u)
      << "the destination was written before the run could be stopped";
}

// What the run left: nothing of its own, wherever it was stopped.
void expectLeftAsBefore(const TemporaryDirectory& dir, Point point) {
  EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "in.wav"}));
  if (point != Point::WRITING) {
    EXPECT_EQ(dir.readFile("OUT.WAV"), EARLIER);
    return;
  }
  // The signal is held back only while the finished file is renamed over the destination; caught
  // in those few instructions, the run ends right after with the new loop in place, whole.
  std::optional<std::string> destination = dir.readFile("OUT.WAV");
  ASSERT_TRUE(destination.has_value());
  EXPECT_TRUE(*destination == EARLIER || destination->size() == 44 + 2 * (WRITTEN_LOOP + 1))
      << destination->size();
}

// A source whose mix takes a while, and the earlier destination.
bool plantFiles(const TemporaryDirectory& dir) {
  return dir.writeFile("in.wav", test_support::monoWav(test_support::noiseSamples(200000))) &&
         dir.writeFile("OUT.WAV", EARLIER);
}

struct Case {
  int signal;
  Point point;
};
const Case CASES[] = {
    {SIGINT, Point::MIXING},   {SIGTERM, Point::MIXING}, {SIGINT, Point::WRITING},
    {SIGTERM, Point::WRITING}, {SIGHUP, Point::WRITING},
};

// TEMP.TAP from its creation to its deletion: seen only in the files the run has open.
const Case TAPE_CASES[] = {
    {SIGINT, Point::WRITING_TAPE}, {SIGTERM, Point::WRITING_TAPE}, {SIGHUP, Point::WRITING_TAPE},
    {SIGINT, Point::READING_TAPE}, {SIGTERM, Point::READING_TAPE}, {SIGHUP, Point::READING_TAPE},
};

std::string caseName(const Case& c) {
  const char* where[] = {" while mixing", " while writing TEMP.TAP", " while reading TEMP.TAP back",
                         " while writing"};
  return std::string(strsignal(c.signal)) + where[static_cast<int>(c.point)];
}

// On a terminal, each step shows in the output at once; the terminal is in key mode while the
// run holds it and as it was once the run has ended.
TEST(Signals, OnATerminal) {
  SKIP_UNLESS_POSIX_PROGRAM("signals (Ctrl-C through a console is a Windows unit test's)");
  SKIP_IN_BROWSER_BUILD("signals");
  for (const Case& c : CASES) {
    SCOPED_TRACE(caseName(c));
    TemporaryDirectory dir;
    ASSERT_TRUE(plantFiles(dir));
    TerminalRun run(runUntil(dir, c.point));
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForOutput(c.point == Point::MIXING ? "  Working " : "  Writing "))
        << run.output();
    ASSERT_TRUE(test_support::stopChild(run.pid()));
    expectStoppedAt(dir, run.pid(), c.point);
    EXPECT_NE(run.mode(), run.modeBefore()) << "the run holds the terminal in key mode";
    test_support::signalStopped(run.pid(), c.signal);
    RunResult result = run.wait();
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_EQ(run.mode(), run.modeBefore());
    expectLeftAsBefore(dir, c.point);
  }
}

void signalThroughPipes(const Case& c) {
  SCOPED_TRACE(caseName(c));
  TemporaryDirectory dir;
  ASSERT_TRUE(plantFiles(dir));
  ProgramRun program = runUntil(dir, c.point);
  program.input = ProgramRun::Input::BYTES;
  program.inputBytes = "k";
  PipeRun run(program);
  ASSERT_TRUE(run.started());
  if (c.point == Point::MIXING) {
    ASSERT_TRUE(run.waitUntil([&] { return run.unreadInput() == 0; }));
    ASSERT_TRUE(test_support::stopChild(run.pid()));
  } else if (c.point == Point::WRITING) {
    // The destination is also tried before the mix, by a replacement made and dropped at once:
    // the one being written comes once TEMP.TAP is there.
    ASSERT_TRUE(run.waitUntil([&] {
      return dir.exists("TEMP.TAP") && !replacementFiles(dir.entries(), "OUT.WAV").empty();
    }));
    ASSERT_TRUE(test_support::stopChild(run.pid()));
  } else {
    ASSERT_TRUE(test_support::stopWhere(run, [&] { return atTape(dir, run.pid(), c.point); }))
        << "the run was never seen with TEMP.TAP open";
  }
  expectStoppedAt(dir, run.pid(), c.point);
  test_support::signalStopped(run.pid(), c.signal);
  RunResult result = run.wait();
  EXPECT_EQ(result.signal, c.signal);
  EXPECT_EQ(result.exitStatus, -1);
  expectLeftAsBefore(dir, c.point);
}

// Through pipes the output comes only at the end, so the input and the files tell where the run
// is: the mix polls the keyboard before every pass and reads the key waiting in its input; the
// destination's temporary file is there, beside TEMP.TAP, while it is written.
TEST(Signals, ThroughPipes) {
  SKIP_UNLESS_POSIX_PROGRAM("signals (Ctrl-C through a console is a Windows unit test's)");
  SKIP_IN_BROWSER_BUILD("signals");
  for (const Case& c : CASES) signalThroughPipes(c);
}

// TEMP.TAP is open for writing from its creation to the end of the mix stage, and for reading
// while the finish stage reads it back.
TEST(Signals, WhileTheIntermediateFileIsOpen) {
  SKIP_UNLESS_POSIX_PROGRAM("signals (Ctrl-C through a console is a Windows unit test's)");
  SKIP_IN_BROWSER_BUILD("signals");
  if (!test_support::openFilesListed()) {
    GTEST_SKIP() << "the system does not list a process's open files (/proc/<pid>/fdinfo)";
  }
  for (const Case& c : TAPE_CASES) signalThroughPipes(c);
}

}  // namespace
