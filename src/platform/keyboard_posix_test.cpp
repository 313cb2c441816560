// The keyboard when standard input is not a terminal: every byte is a key, and the end of the
// input (or none at all) means no key. Each case runs in a child with its own standard input,
// since the keyboard decides what its input is once per process. The terminal's cases, in key
// mode, are in terminal_mode_posix_test.cpp.
#include "platform/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/forked_child.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::exitCode;
using test_support::ForkedChild;
using test_support::Pipe;
using test_support::readBytes;
using test_support::TemporaryDirectory;
using test_support::writeBytes;

enum class Source { PIPE, OPEN_PIPE, REGULAR_FILE, CLOSED };

// Reads every key that is waiting, as the mix stage does before a pass.
std::string waitingKeys() {
  std::string keys;
  while (keyWaiting()) keys.push_back(static_cast<char>(readKey() & 0xFF));
  return keys;
}

TEST(KeyboardTest, EveryByteOfAPipeOrFileIsAKey) {
  struct Case {
    Source source;
    std::string input;
    std::string keys;
  };
  const Case cases[] = {
      {Source::PIPE, "\033", "\033"},          // Escape cancels at the first poll
      {Source::PIPE, "ab\033[A", "ab\033[A"},  // no escape sequences off a terminal
      {Source::PIPE, "", ""},                  // at once at its end
      {Source::OPEN_PIPE, "q\033", "q\033"},   // the writer is still there: no key, no wait
      {Source::REGULAR_FILE, "x\033", "x\033"},
      {Source::REGULAR_FILE, std::string(1000, 'k'), std::string(1000, 'k')},
      {Source::CLOSED, "", ""},  // no standard input at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.source));
    SCOPED_TRACE(c.input);
    TemporaryDirectory dir;
    Pipe input;
    Pipe report;
    writeBytes(input.writeEnd(), c.input);
    if (c.source != Source::OPEN_PIPE) input.closeWrite();
    // For a closed input, the file is one that the program opens later.
    std::string inFile = c.source == Source::CLOSED ? "\033" : c.input;
    ASSERT_TRUE(dir.writeFile("KEYS", inFile));
    ForkedChild child([&] {
      if (c.source == Source::CLOSED) {
        ::close(STDIN_FILENO);
      } else if (c.source == Source::REGULAR_FILE) {
        int fd = ::open(dir.pathOf("KEYS").c_str(), O_RDONLY);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) return 1;
      } else if (::dup2(input.readEnd(), STDIN_FILENO) < 0) {
        return 1;
      }
      startKeyboard();
      // A file opened later takes descriptor 0; it is not the keyboard.
      if (c.source == Source::CLOSED && ::open(dir.pathOf("KEYS").c_str(), O_RDONLY) != 0) return 2;
      std::string keys = waitingKeys();
      keys += waitingKeys();  // at its end the input stays ended
      writeBytes(report.writeEnd(), std::to_string(keys.size()) + ":" + keys);
      return 0;
    });
    std::string expected = std::to_string(c.keys.size()) + ":" + c.keys;
    EXPECT_EQ(readBytes(report.readEnd(), expected.size()), expected);
    EXPECT_EQ(exitCode(child.wait()), 0);
  }
}

}  // namespace
}  // namespace platform
