// The console on Windows: what the program prints reaches a redirected standard output byte for
// byte, as on POSIX ("\n" is one byte, nothing is translated), and a message is out as soon as it
// ends its line; on a console the UTF-8 that the program holds shows as its characters. Each case
// prints in a child whose standard output is the one given, as a redirected run's or a console's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/console_test_support.h"
#include "support/child_process_windows.h"

namespace platform {
namespace {

using test_support::ChildProcess;
using test_support::childRole;
using test_support::endChild;
using test_support::PipeEnds;
using test_support::readPipe;

TEST(ConsoleWindowsTest, PrintedBytesReachARedirectedOutputExactly) {
  const std::vector<console_cases::PrintCase> cases = console_cases::printCases();
  if (childRole().rfind("print:", 0) == 0) {
    for (const std::string& message : cases[std::stoul(childRole().substr(6))].messages) {
      print(message);
    }
    flushConsole();
    endChild(0);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].comment);
    PipeEnds output;
    ChildProcess child({.role = "print:" + std::to_string(i), .output = output.write.get()});
    output.write.reset();
    std::string expected = console_cases::joined(cases[i]);
    EXPECT_EQ(readPipe(output.read.get(), expected.size() + 1), expected);
    EXPECT_EQ(child.wait(), 0u);
  }
}

// On a pipe, as on a console, a message is out as soon as it ends its line, so that a log shows
// the run as it goes; a text with no line end yet waits for the rest of its message.
TEST(ConsoleWindowsTest, AMessageIsWrittenOutWhenItEndsItsLine) {
  if (childRole() == "printer") {
    print("  Working 1% < Press ESC to cancel >\r");
    print("  Reading ");
    print("X.WAV\n");
    print("  Working ");
    test_support::writePipe(test_support::childHandle(0), "r");
    readPipe(test_support::childHandle(1), 1);
    flushConsole();
    endChild(0);
  }
  PipeEnds output;
  PipeEnds ready;
  PipeEnds go;
  ChildProcess child({.role = "printer",
                      .output = output.write.get(),
                      .handles = {ready.write.get(), go.read.get()}});
  output.write.reset();
  ready.write.reset();
  ASSERT_EQ(readPipe(ready.read.get(), 1), "r");
  const std::string whole = "  Working 1% < Press ESC to cancel >\r  Reading X.WAV\n";
  EXPECT_EQ(readPipe(output.read.get(), whole.size()), whole);
  EXPECT_EQ(test_support::pipeWaiting(output.read.get()), 0u)
      << "the unfinished message was written early";
  test_support::writePipe(go.write.get(), "g");
  EXPECT_EQ(readPipe(output.read.get(), 10), "  Working ");
  EXPECT_EQ(child.wait(), 0u);
}

// What a console shows from where its cursor was, as text.
std::wstring shownSince(HANDLE screen, COORD from, DWORD count) {
  std::wstring shown(count, L'\0');
  DWORD read = 0;
  if (!ReadConsoleOutputCharacterW(screen, shown.data(), count, from, &read)) return L"";
  shown.resize(read);
  return shown;
}

// Names are held as UTF-8 and shown on a console as the characters they are.
TEST(ConsoleWindowsTest, AConsoleShowsTheCharactersOfTheUtf8) {
  if (childRole() == "console") {
    print("  Reading \xC3\xA9t\xC3\xA9 \xE2\x82\xAC.WAV\n");  // été €.WAV
    endChild(0);
  }
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console can be had here";
  platform::UniqueHandle screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
  CONSOLE_SCREEN_BUFFER_INFO before;
  if (!GetConsoleScreenBufferInfo(screen.get(), &before)) {
    FreeConsole();
    GTEST_SKIP() << "the console here has no screen buffer to read (wine needs a display driver)";
  }
  {
    ChildProcess child({.role = "console", .output = screen.get()});
    EXPECT_EQ(child.wait(), 0u);
  }
  const std::wstring expected = L"  Reading \u00e9t\u00e9 \u20ac.WAV";
  std::wstring shown =
      shownSince(screen.get(), before.dwCursorPosition, static_cast<DWORD>(expected.size()));
  FreeConsole();
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace platform
