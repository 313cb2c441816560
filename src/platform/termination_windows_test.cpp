// However a run on Windows ends, Ctrl-C and Ctrl-Break included, a replacement not yet finished
// leaves no file behind, the earlier destination stays as it was, the console's mode is put back
// and what the console held is written out. Each run is a child on the test's own console, which
// the test sends the event to while it ignores it itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/plain_file.h"
#include "platform/replacement_file.h"
#include "platform/termination.h"
#include "support/child_process_windows.h"
#include "support/own_console_windows.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::ChildProcess;
using test_support::childRole;
using test_support::endChild;
using test_support::PipeEnds;
using test_support::readPipe;
using test_support::TemporaryDirectory;
using test_support::writePipe;
using Names = std::vector<std::string>;

constexpr DWORD ENDED_BY_CTRL_C = 0xC000013A;

// A run that holds the console in key mode, starts replacing OUT.WAV in the working directory,
// leaves a progress line in the console's buffer, says so, and waits to be told how to end.
[[noreturn]] void replaceAndWait() {
  startKeyboard();
  std::unique_ptr<OutputFile> file = createReplacement("OUT.WAV");
  if (file == nullptr) endChild(90);
  std::string sound(100000, 's');
  if (!file->write(sound.data(), static_cast<uint32_t>(sound.size()))) endChild(91);
  print("  Working 5% < Press ESC to cancel >\r");  // a pipe: kept in the buffer
  writePipe(test_support::childHandle(0), "r");
  std::string how = readPipe(test_support::childHandle(1), 1);
  if (how == "x") exitProgram(1);
  if (how == "e") std::exit(0);
  Sleep(test_support::PATIENCE_MS);  // for the console's event
  endChild(92);
}

// A run that writes its intermediate file TEMP.TAP in the working directory, and then waits as
// replaceAndWait does.
[[noreturn]] void writeTapeAndWait() {
  startKeyboard();
  std::unique_ptr<OutputFile> file = createPlainFile("TEMP.TAP");
  if (file == nullptr) endChild(90);
  if (!file->write("TAPE", 4)) endChild(91);
  print("  Working 5% < Press ESC to cancel >\r");
  writePipe(test_support::childHandle(0), "r");
  std::string how = readPipe(test_support::childHandle(1), 1);
  if (how == "x") exitProgram(1);
  Sleep(test_support::PATIENCE_MS);  // for the console's event
  endChild(92);
}

// The test's own console, shared with the runs, and its input's mode.
class ConsoleRunTest : public test_support::OwnConsoleTest {
 protected:
  // The console's events reach the test again.
  void TearDown() override {
    if (childRole().empty()) SetConsoleCtrlHandler(nullptr, FALSE);
    OwnConsoleTest::TearDown();
  }

  // A run in dir, ended by the console's event, or by the command when there is no event. The
  // event is sent once the run has said that it stands where it should; false when the system
  // would not send it.
  struct Ended {
    bool sent = true;
    DWORD code = 0;
    std::string output;
  };
  Ended runEndedBy(const TemporaryDirectory& dir, int event, const char* command,
                   const char* role = "run") {
    test_support::ScopedWorkingDirectory inside(dir.path());
    PipeEnds output;
    PipeEnds ready;
    PipeEnds commands;
    ChildProcess child({.role = role,
                        .input = input_.get(),
                        .output = output.write.get(),
                        .handles = {ready.write.get(), commands.read.get()}});
    output.write.reset();
    ready.write.reset();
    Ended ended;
    if (readPipe(ready.read.get(), 1) != "r") {
      ADD_FAILURE() << "the run did not get to the point";
      return ended;
    }
    EXPECT_EQ(dir.entries().size(), 2u);  // the run's file is there until the end
    EXPECT_NE(mode(), before_) << "the run holds the console in key mode";
    if (event >= 0) {
      SetConsoleCtrlHandler(nullptr, TRUE);  // the test goes on
      ended.sent = GenerateConsoleCtrlEvent(static_cast<DWORD>(event), 0) != 0;
    } else {
      writePipe(commands.write.get(), command);
    }
    if (!ended.sent) return ended;
    ended.code = child.wait();
    ended.output = readPipe(output.read.get(), 100);
    SetConsoleCtrlHandler(nullptr, FALSE);
    return ended;
  }
};

TEST_F(ConsoleRunTest, EveryWayOutLeavesNoTemporaryFile) {
  if (childRole() == "run") replaceAndWait();
  struct Case {
    const char* what;
    int event;            // sent to the run, or -1
    const char* command;  // else how the run ends itself
    DWORD code;
  };
  const Case cases[] = {
      {"Ctrl-C", CTRL_C_EVENT, "", ENDED_BY_CTRL_C},
      {"exitProgram(1)", -1, "x", 1},
      {"std::exit(0), as after main returns", -1, "e", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
    Ended ended = runEndedBy(dir, c.event, c.command);
    ASSERT_TRUE(ended.sent);
    EXPECT_EQ(ended.code, c.code);
    EXPECT_EQ(ended.output, "  Working 5% < Press ESC to cancel >\r");
    EXPECT_EQ(mode(), before_);
    EXPECT_EQ(dir.entries(), Names{"OUT.WAV"});
    EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
  }
}

// The intermediate file goes with the console's event, and stays after a failure.
TEST_F(ConsoleRunTest, TheIntermediateFileGoesOnlyWithAnEvent) {
  if (childRole() == "tape") writeTapeAndWait();
  struct Case {
    const char* what;
    int event;
    const char* command;
    DWORD code;
    Names left;
  };
  const Case cases[] = {
      {"Ctrl-C", CTRL_C_EVENT, "", ENDED_BY_CTRL_C, {"OUT.WAV"}},
      {"exitProgram(1)", -1, "x", 1, {"OUT.WAV", "TEMP.TAP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
    Ended ended = runEndedBy(dir, c.event, c.command, "tape");
    ASSERT_TRUE(ended.sent);
    EXPECT_EQ(ended.code, c.code);
    EXPECT_EQ(mode(), before_);
    EXPECT_EQ(dir.entries(), c.left);
  }
}

TEST_F(ConsoleRunTest, CtrlBreakLeavesNoTemporaryFile) {
  if (childRole() == "run") replaceAndWait();
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
  Ended ended = runEndedBy(dir, CTRL_BREAK_EVENT, "");
  if (!ended.sent) GTEST_SKIP() << "the system here does not send Ctrl-Break (wine does not)";
  EXPECT_EQ(ended.code, ENDED_BY_CTRL_C);
  EXPECT_EQ(ended.output, "  Working 5% < Press ESC to cancel >\r");
  EXPECT_EQ(mode(), before_);
  EXPECT_EQ(dir.entries(), Names{"OUT.WAV"});
  EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
}

}  // namespace
}  // namespace platform
