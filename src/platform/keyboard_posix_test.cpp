// The keyboard when standard input is not a terminal: every byte is a key, and the end of the
// input (or none at all) means no key. Each case runs in a child with its own standard input,
// since the keyboard decides what its input is once per process. The terminal's cases, in key
// mode, are in terminal_mode_posix_test.cpp.
#include "platform/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/keyboard_test_support.h"
#include "support/forked_child.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using keyboard_cases::Source;
using test_support::exitCode;
using test_support::ForkedChild;
using test_support::Pipe;
using test_support::readBytes;
using test_support::TemporaryDirectory;
using test_support::writeBytes;

TEST(KeyboardTest, EveryByteOfAPipeOrFileIsAKey) {
  for (const keyboard_cases::RedirectedCase& c : keyboard_cases::redirectedCases()) {
    SCOPED_TRACE(static_cast<int>(c.source));
    SCOPED_TRACE(c.input);
    TemporaryDirectory dir;
    Pipe input;
    Pipe report;
    writeBytes(input.writeEnd(), c.input);
    if (c.source != Source::OPEN_PIPE) input.closeWrite();
    // For a closed input, the file is one that the program opens later.
    std::string inFile = c.source == Source::NONE ? "\033" : c.input;
    ASSERT_TRUE(dir.writeFile("KEYS", inFile));
    ForkedChild child([&] {
      if (c.source == Source::NONE) {
        ::close(STDIN_FILENO);
      } else if (c.source == Source::FILE || c.source == Source::DEVICE) {
        const std::string file = c.source == Source::FILE ? dir.pathOf("KEYS") : "/dev/null";
        int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) return 1;
      } else if (::dup2(input.readEnd(), STDIN_FILENO) < 0) {
        return 1;
      }
      startKeyboard();
      // A file opened later takes descriptor 0; it is not the keyboard.
      if (c.source == Source::NONE && ::open(dir.pathOf("KEYS").c_str(), O_RDONLY) != 0) return 2;
      writeBytes(report.writeEnd(), keyboard_cases::reportWaitingKeys());
      return 0;
    });
    std::string expected = keyboard_cases::report(c.keys);
    EXPECT_EQ(readBytes(report.readEnd(), expected.size()), expected);
    EXPECT_EQ(exitCode(child.wait()), 0);
  }
}

}  // namespace
}  // namespace platform
