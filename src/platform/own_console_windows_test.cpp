// Whether the console is the program's own: alone on it, as in the window that Explorer opens, or
// shared with the shell or script that started it. Wine gives a process a console it made alone,
// so both can be seen here; only a process without any console at all needs the stand-in.
#include "platform/own_console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "support/child_process_windows.h"
#include "support/own_console_windows.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::ChildProcess;
using test_support::childRole;
using test_support::endChild;

class OwnConsoleWindowsTest : public test_support::OwnConsoleTest {};

// The test alone on the console it made is as a program in Explorer's window; a child it starts
// on that console shares it, as a program run from a console window does.
TEST_F(OwnConsoleWindowsTest, AloneOnItsConsoleOrSharingIt) {
  if (childRole() == "sharer") endChild(consoleOfItsOwn() ? 1 : 0);
  EXPECT_TRUE(consoleOfItsOwn());
  ChildProcess child({.role = "sharer"});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.wait(), 0u);
}

// With no console at all (a test's pipes) only LOOPMIX_OWN_CONSOLE=1 says otherwise; on a console,
// whose owners the system tells, it changes nothing.
TEST_F(OwnConsoleWindowsTest, TheStandInCountsOnlyWithoutAConsole) {
  if (childRole() == "sharer") endChild(consoleOfItsOwn() ? 1 : 0);
  {
    test_support::ScopedEnvironment standIn("LOOPMIX_OWN_CONSOLE", "1");
    ChildProcess child({.role = "sharer"});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait(), 0u);
  }
  FreeConsole();
  struct Case {
    std::optional<std::string> value;
    bool own;
  };
  const Case cases[] = {{std::nullopt, false}, {"1", true}, {"0", false}, {"yes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    test_support::ScopedEnvironment standIn("LOOPMIX_OWN_CONSOLE", c.value);
    EXPECT_EQ(consoleOfItsOwn(), c.own);
  }
}

}  // namespace
}  // namespace platform
