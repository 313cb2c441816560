// The keyboard on Windows. A redirected standard input: every byte is a key, and the end of the
// input (or none at all) means no key. A console: a key press whose character is Escape is Escape,
// keys without a character are dropped, any other character comes as its UTF-8; the console is in
// key mode while the keyboard is started and as it was once the process has ended. Each case runs
// in a child with its own standard input, since the keyboard decides what its input is once per
// process; the console's keys are put into its input before the child starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/keyboard_test_support.h"
#include "platform/termination.h"
#include "platform/wide_text_windows.h"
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
using test_support::writePipe;

using keyboard_cases::Source;

// The child's part: the keys waiting at the first look, and again at its end.
[[noreturn]] void reportKeys(HANDLE report) {
  startKeyboard();
  writePipe(report, keyboard_cases::reportWaitingKeys());
  endChild(0);
}

TEST(KeyboardWindowsTest, EveryByteOfARedirectedInputIsAKey) {
  if (childRole() == "keys") reportKeys(GetStdHandle(STD_OUTPUT_HANDLE));
  for (const keyboard_cases::RedirectedCase& c : keyboard_cases::redirectedCases()) {
    SCOPED_TRACE(static_cast<int>(c.source));
    SCOPED_TRACE(c.input);
    test_support::TemporaryDirectory dir;
    PipeEnds input;
    PipeEnds report;
    writePipe(input.write.get(), c.input);
    if (c.source != Source::OPEN_PIPE) input.write.reset();
    UniqueHandle file;
    if (c.source == Source::FILE) {
      ASSERT_TRUE(dir.writeFile("KEYS", c.input));
      file.reset(CreateFileW(wideFromUtf8(dir.pathOf("KEYS")).c_str(), GENERIC_READ,
                             FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    } else if (c.source == Source::DEVICE) {
      file.reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    }
    HANDLE standardInput = c.source == Source::FILE || c.source == Source::DEVICE ? file.get()
                           : c.source == Source::NONE                             ? nullptr
                                                      : input.read.get();
    ChildProcess child({.role = "keys", .input = standardInput, .output = report.write.get()});
    report.write.reset();
    std::string expected = keyboard_cases::report(c.keys);
    EXPECT_EQ(readPipe(report.read.get(), expected.size() + 1), expected);
    EXPECT_EQ(child.wait(), 0u);
  }
}

// The test's own console, shared with its children: its input, where the test puts the key
// presses, and its mode.
class ConsoleKeyboardTest : public test_support::OwnConsoleTest {
 protected:
  // Puts key presses into the console's input, each a press and a release.
  void press(const std::vector<std::pair<WORD, wchar_t>>& keys) {
    std::vector<INPUT_RECORD> records;
    for (auto [virtualKey, character] : keys) {
      for (BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD record = {};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = down;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
        record.Event.KeyEvent.uChar.UnicodeChar = character;
        records.push_back(record);
      }
    }
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input_.get(), records.data(), static_cast<DWORD>(records.size()),
                                   &written));
    ASSERT_EQ(written, records.size());
  }
};

TEST_F(ConsoleKeyboardTest, KeyPressesAreTheirCharacters) {
  if (childRole() == "keys") reportKeys(GetStdHandle(STD_OUTPUT_HANDLE));
  press({{VK_UP, 0},
         {'A', L'a'},
         {VK_SHIFT, 0},
         {VK_F5, 0},
         {VK_ESCAPE, L'\x1b'},
         {'E', L'\u011b'},  // whose low 8 bits are those of Escape
         {'E', L'\u00e9'}});
  PipeEnds report;
  ChildProcess child({.role = "keys", .input = input_.get(), .output = report.write.get()});
  report.write.reset();
  const std::string expected = "6:a\x1b\xC4\x9B\xC3\xA9";
  EXPECT_EQ(readPipe(report.read.get(), expected.size() + 1), expected);
  EXPECT_EQ(child.wait(), 0u);
}

// Key mode holds while the run does; every way out puts the console's mode back.
TEST_F(ConsoleKeyboardTest, EveryWayOutPutsTheModeBack) {
  if (childRole() == "run") {
    startKeyboard();
    writePipe(GetStdHandle(STD_OUTPUT_HANDLE), "R");
    std::string how = readPipe(test_support::childHandle(0), 1);
    if (how == "e") std::exit(0);  // as after main returns
    if (how == "x") exitProgram(1);
    endChild(2);
  }
  struct Case {
    const char* how;
    DWORD code;
  };
  const Case cases[] = {{"e", 0}, {"x", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    PipeEnds report;
    PipeEnds commands;
    ChildProcess child({.role = "run",
                        .input = input_.get(),
                        .output = report.write.get(),
                        .handles = {commands.read.get()}});
    report.write.reset();
    ASSERT_EQ(readPipe(report.read.get(), 1), "R");
    DWORD keyMode = before_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    EXPECT_EQ(mode(), keyMode);
    writePipe(commands.write.get(), c.how);
    EXPECT_EQ(child.wait(), c.code);
    EXPECT_EQ(mode(), before_);
  }
}

}  // namespace
}  // namespace platform
