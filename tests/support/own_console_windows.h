// A console of the test's own, which the children that it starts share, for the tests of what a
// run does to the console's input: its mode, the key presses put into it, the events sent to it.
// A fixture: SetUp makes the console, TearDown gives it back; the children's own part of the test
// finds neither done (childRole() is theirs). Skips the test where no console can be had.
#ifndef LOOPMIX_TESTS_SUPPORT_OWN_CONSOLE_WINDOWS_H_
#define LOOPMIX_TESTS_SUPPORT_OWN_CONSOLE_WINDOWS_H_

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/unique_handle_windows.h"
#include "support/child_process_windows.h"

namespace test_support {

class OwnConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!childRole().empty()) return;
    FreeConsole();
    if (!AllocConsole()) GTEST_SKIP() << "no console can be had here";
    input_.reset(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr));
    if (!GetConsoleMode(input_.get(), &before_)) {
      GTEST_SKIP() << "the console here has no input mode (wine needs a display driver)";
    }
  }
  void TearDown() override {
    if (!childRole().empty()) return;
    input_.reset();
    FreeConsole();
  }

  // The console input's mode now.
  DWORD mode() const {
    DWORD now = 0;
    GetConsoleMode(input_.get(), &now);
    return now;
  }

  platform::UniqueHandle input_;  // the console's input
  DWORD before_ = 0;              // its mode before the test
};

}  // namespace test_support

#endif  // LOOPMIX_TESTS_SUPPORT_OWN_CONSOLE_WINDOWS_H_
