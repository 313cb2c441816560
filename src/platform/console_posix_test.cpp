// What the program prints reaches standard output byte for byte and in order, however the
// messages fall on the console's buffer. Each case prints in a child whose standard output is a
// pipe, so the console buffers it as it does for a redirected run.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console_test_support.h"
#include "support/forked_child.h"

namespace platform {
namespace {

using test_support::CapturedChild;
using test_support::exitCode;
using test_support::runCapturingOutput;

TEST(ConsoleTest, PrintedBytesReachStandardOutputExactly) {
  for (const console_cases::PrintCase& c : console_cases::printCases()) {
    SCOPED_TRACE(c.comment);
    CapturedChild child = runCapturingOutput([&] {
      for (const std::string& message : c.messages) print(message);
      flushConsole();
      return 0;
    });
    EXPECT_EQ(exitCode(child.status), 0);
    EXPECT_EQ(child.output, console_cases::joined(c));
  }
}

// On a pipe or a file, as on a terminal, a message is out as soon as it ends its line, so that a
// log shows the run as it goes; a text with no line end yet waits for the rest of its message.
TEST(ConsoleTest, AMessageIsWrittenOutWhenItEndsItsLine) {
  test_support::Pipe output;
  test_support::Pipe ready;
  test_support::Pipe go;
  test_support::ForkedChild child([&] {
    if (dup2(output.writeEnd(), STDOUT_FILENO) < 0) return 2;
    print("  Working 1% < Press ESC to cancel >\r");
    print("  Reading ");
    print("X.WAV\n");
    print("  Working ");
    test_support::writeBytes(ready.writeEnd(), "r");
    test_support::readBytes(go.readEnd(), 1);
    flushConsole();
    return 0;
  });
  output.closeWrite();
  ASSERT_EQ(test_support::readBytes(ready.readEnd(), 1), "r");
  const std::string whole = "  Working 1% < Press ESC to cancel >\r  Reading X.WAV\n";
  EXPECT_EQ(test_support::readBytes(output.readEnd(), whole.size()), whole);
  pollfd waiting{output.readEnd(), POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 0), 0) << "the unfinished message was written early";
  test_support::writeBytes(go.writeEnd(), "g");
  EXPECT_EQ(test_support::readBytes(output.readEnd(), 10), "  Working ");
  EXPECT_EQ(exitCode(child.wait()), 0);
}

TEST(ConsoleTest, NumbersInDecimalWithoutPadding) {
  struct Case {
    uint64_t value;
    const char* printed;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {65536, "65536"},
      {4294967296u, "4294967296"},
      {UINT64_MAX, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    CapturedChild child = runCapturingOutput([&] {
      print("[");
      printNumber(c.value);
      print("]");
      flushConsole();
      return 0;
    });
    EXPECT_EQ(child.output, std::string("[") + c.printed + "]");
  }
}

}  // namespace
}  // namespace platform
