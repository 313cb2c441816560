// However a run ends, a replacement not yet finished leaves no file behind and the earlier
// destination stays as it was. Each run is a child process; the parent looks at how it ended and
// at the directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/plain_file.h"
#include "platform/replacement_file.h"
#include "platform/termination.h"
#include "support/forked_child.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::endingSignal;
using test_support::exitCode;
using test_support::ForkedChild;
using test_support::Pipe;
using test_support::readBytes;
using test_support::TemporaryDirectory;
using test_support::writeBytes;
using Names = std::vector<std::string>;

// SIGQUIT and SIGXFSZ would write a core file.
void noCoreFiles() {
  struct rlimit none = {0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

// A child that starts replacing OUT.WAV, says so, and then waits to be told how to end.
int replaceAndWait(const TemporaryDirectory& dir, int ready, int command) {
  noCoreFiles();
  std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT.WAV"));
  if (file == nullptr) return 90;
  std::string sound(100000, 's');
  if (!file->write(sound.data(), static_cast<uint32_t>(sound.size()))) return 91;
  writeBytes(ready, "r");
  std::string how = readBytes(command, 1);
  if (how == "x") exitProgram(1);
  if (how == "e") std::exit(0);
  return 92;  // a signal was to end it before this
}

void expectOnlyTheEarlierFile(const TemporaryDirectory& dir) {
  EXPECT_EQ(dir.entries(), Names{"OUT.WAV"});
  EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
}

// A signal ends the process by that signal as before (the shell shows 128 + its number). std::exit
// runs the destructors of globals, but a replacement held on the stack is never destroyed; it is
// removed all the same.
TEST(TerminationTest, EveryWayOutLeavesNoTemporaryFile) {
  struct Case {
    int signal;           // sent to the child, or 0
    const char* command;  // else how the child ends itself
    int code;             // the exit status then
  };
  const Case cases[] = {
      {SIGINT, "", 0},  {SIGTERM, "", 0}, {SIGHUP, "", 0},
      {SIGQUIT, "", 0}, {SIGPIPE, "", 0}, {0, "x", 1},  // exitProgram(1)
      {0, "e", 0},                                      // std::exit(0), as after main returns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    SCOPED_TRACE(c.command);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
    Pipe ready;
    Pipe command;
    ForkedChild child([&] { return replaceAndWait(dir, ready.writeEnd(), command.readEnd()); });
    ASSERT_EQ(readBytes(ready.readEnd(), 1), "r");
    EXPECT_EQ(dir.entries().size(), 2u);  // the temporary file is there until the end
    if (c.signal != 0) {
      ::kill(child.pid(), c.signal);
    } else {
      writeBytes(command.writeEnd(), c.command);
    }
    int status = child.wait();
    if (c.signal != 0) {
      EXPECT_EQ(endingSignal(status), c.signal);
    } else {
      EXPECT_EQ(exitCode(status), c.code);
    }
    expectOnlyTheEarlierFile(dir);
  }
}

// The intermediate file goes with a signal, whether it is being written or was written whole; any
// other end leaves it for a look, and removePlainFile() removes it.
TEST(TerminationTest, TheIntermediateFileGoesOnlyWithASignal) {
  struct Case {
    const char* what;
    int signal;           // sent to the child, or 0
    const char* command;  // else how the child ends itself
    bool written;         // TEMP.TAP finished before the end
    Names left;
  };
  const Case cases[] = {
      {"SIGINT while it is written", SIGINT, "", false, {}},
      {"SIGHUP once it is written", SIGHUP, "", true, {}},
      {"exitProgram(1)", 0, "x", true, {"TEMP.TAP"}},
      {"std::exit(0)", 0, "e", false, {"TEMP.TAP"}},
      {"removed", 0, "r", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    Pipe ready;
    Pipe command;
    ForkedChild child([&] {
      noCoreFiles();
      std::unique_ptr<OutputFile> file = createPlainFile(dir.pathOf("TEMP.TAP"));
      if (file == nullptr) return 90;
      if (!file->write("TAPE", 4)) return 91;
      if (c.written && !file->finish()) return 92;
      writeBytes(ready.writeEnd(), "r");
      std::string how = readBytes(command.readEnd(), 1);
      if (how == "x") exitProgram(1);
      if (how == "e") std::exit(0);
      if (how == "r") return removePlainFile() ? 0 : 93;
      return 94;  // a signal was to end it before this
    });
    ASSERT_EQ(readBytes(ready.readEnd(), 1), "r");
    EXPECT_EQ(dir.entries(), Names{"TEMP.TAP"});
    if (c.signal != 0) {
      ::kill(child.pid(), c.signal);
      EXPECT_EQ(endingSignal(child.wait()), c.signal);
    } else {
      writeBytes(command.writeEnd(), c.command);
      EXPECT_EQ(exitCode(child.wait()), c.command[0] == 'x' ? 1 : 0);
    }
    EXPECT_EQ(dir.entries(), c.left);
  }
}

// With the handlers installed, the write that crosses a file size limit fails instead of ending
// the process by SIGXFSZ, so that it can be reported; the replacement is then dropped.
TEST(TerminationTest, FileSizeLimitMakesTheWriteFail) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
  ForkedChild child([&] {
    noCoreFiles();
    ::signal(SIGXFSZ, SIG_DFL);
    installTerminationHandlers();
    struct rlimit limit = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT.WAV"));
    if (file == nullptr) return 2;
    std::string sound(100000, 's');
    bool written = file->write(sound.data(), static_cast<uint32_t>(sound.size()));
    bool finished = file->finish();
    return written || finished ? 3 : 0;
  });
  EXPECT_EQ(exitCode(child.wait()), 0);
  expectOnlyTheEarlierFile(dir);
}

// What the console holds when a signal comes is written out before the process ends.
TEST(TerminationTest, SignalWritesOutTheConsole) {
  Pipe output;
  Pipe ready;
  ForkedChild child([&] {
    if (::dup2(output.writeEnd(), STDOUT_FILENO) < 0) return 1;
    installTerminationHandlers();
    print("  Working 5% < Press ESC to cancel >\r");  // a pipe: kept in the buffer
    writeBytes(ready.writeEnd(), "r");
    ::pause();
    return 2;
  });
  output.closeWrite();
  ASSERT_EQ(readBytes(ready.readEnd(), 1), "r");
  ::kill(child.pid(), SIGTERM);
  EXPECT_EQ(readBytes(output.readEnd(), 100), "  Working 5% < Press ESC to cancel >\r");
  EXPECT_EQ(endingSignal(child.wait()), SIGTERM);
}

// A signal the program was started with ignored (nohup) stays ignored.
TEST(TerminationTest, IgnoredSignalStaysIgnored) {
  ForkedChild child([] {
    ::signal(SIGHUP, SIG_IGN);
    installTerminationHandlers();
    ::raise(SIGHUP);
    return 0;
  });
  EXPECT_EQ(exitCode(child.wait()), 0);
}

}  // namespace
}  // namespace platform
