// The arguments of a Windows program come from the system as UTF-16 and are held as UTF-8, split
// by the system's own rules for quotes and backslashes. The arguments go on the command line of a
// child, which reports what it holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/program_arguments.h"
#include "support/child_process_windows.h"

namespace platform {
namespace {

using test_support::ChildProcess;
using test_support::childRole;
using test_support::PipeEnds;
using test_support::readPipe;

TEST(ProgramArgumentsWindowsTest, ArgumentsAreTheUtf8OfTheCommandLine) {
  if (childRole() == "arguments") {
    char name[] = "ignored";
    char* ignored[] = {name, nullptr};
    ProgramArguments arguments(1, ignored);
    // The words after the test program's own two: its name and the test's filter.
    std::string report;
    for (int i = 2; i < arguments.count(); ++i) report += std::string(arguments.values()[i]) + "|";
    if (arguments.values()[arguments.count()] != nullptr) report = "no null at the end";
    test_support::writePipe(GetStdHandle(STD_OUTPUT_HANDLE), report + ".");
    test_support::endChild(0);
  }
  struct Case {
    const char* what;
    std::wstring words;     // as they stand on the command line
    std::string arguments;  // each followed by "|"
  };
  const Case cases[] = {
      {"letters beyond ASCII", L"\u00e9t\u00e9.wav \u65e5\u672c.ews",
       "\xC3\xA9t\xC3\xA9.wav|"
       "\xE6\x97\xA5\xE6\x9C\xAC.ews|"},
      {"beyond the basic plane", L"\U0001F3B5.wav", "\xF0\x9F\x8E\xB5.wav|"},
      {"a quoted name with blanks", L"\"my loops\\pad 1.wav\" out", "my loops\\pad 1.wav|out|"},
      {"an empty argument", L"in \"\" out", "in||out|"},
      {"leading blanks kept in quotes", L"\"  lead.wav\"", "  lead.wav|"},
      {"a quote inside", L"a\\\"b", "a\"b|"},
      {"backslashes before a closing quote", L"\"dir\\\\\" x", "dir\\|x|"},
      {"options", L"in out /T=5 /m", "in|out|/T=5|/m|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PipeEnds report;
    ChildProcess child({.role = "arguments", .output = report.write.get(), .arguments = c.words});
    report.write.reset();
    EXPECT_EQ(readPipe(report.read.get(), c.arguments.size() + 1), c.arguments + ".");
    EXPECT_EQ(child.wait(), 0u);
  }
}

}  // namespace
}  // namespace platform
