// The probe on what only POSIX has: a FIFO, which it must not open, and the permissions of a user
// who is not root.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "platform/replacement_probe.h"
#include "support/forked_child.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::TemporaryDirectory;

// A FIFO is written in place, so it can be replaced whenever a reader comes, by the end of the mix
// if not now; an open to find out would hand a reader that is there an end of file before the
// loop comes. Neither is asked by opening it: the probe says yes with no reader, where an open
// without one fails, and a reader that is there sees no writer come and go (Linux's poll shows
// that as a hang-up).
TEST(ReplacementProbeTest, AFifoIsNotOpened) {
  TemporaryDirectory dir;
  std::string fifo = dir.pathOf("PIPE.WAV");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_TRUE(replacementPossible(fifo));
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(replacementPossible(fifo));
  pollfd look = {reader, POLLIN, 0};
  EXPECT_EQ(::poll(&look, 1, 0), 0) << look.revents;
  ::close(reader);
}

constexpr uid_t NOBODY = 65534;

// Root may write anything, so the user's refusals are asked as user 65534, in a child.
TEST(ReplacementProbeTest, AsAUserWhoMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to become user 65534 in a child";
  struct Case {
    const char* what;
    std::string name;
    bool possible;
  };
  const Case cases[] = {
      {"a new name in a folder of the user's", "OUT.WAV", true},
      {"an earlier file of the user's", "MINE.WAV", true},
      {"a read-only earlier file", "READONLY.WAV", false},
      {"a new name in a read-only folder", "ro/OUT.WAV", false},
      {"an earlier file in a read-only folder", "ro/MINE.WAV", false},
  };
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("MINE.WAV", "earlier"));
  ASSERT_TRUE(dir.writeFile("READONLY.WAV", "earlier"));
  ASSERT_TRUE(dir.writeFile("ro/MINE.WAV", "earlier"));
  for (const char* name : {"", "MINE.WAV", "READONLY.WAV", "ro", "ro/MINE.WAV"}) {
    ASSERT_EQ(::chown(dir.pathOf(name).c_str(), NOBODY, NOBODY), 0) << name;
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.pathOf("READONLY.WAV").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.pathOf("ro").c_str(), 0555), 0);
  const std::vector<std::string> before = dir.entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ForkedChild child([&] {
      if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) return 3;
      bool probed = replacementPossible(dir.pathOf(c.name));
      std::unique_ptr<OutputFile> replacement = createReplacement(dir.pathOf(c.name));
      bool created = replacement != nullptr && replacement->finish();
      if (probed != created) return 2;
      return probed ? 1 : 0;
    });
    int answer = test_support::exitCode(child.wait());
    if (answer == 3) GTEST_SKIP() << "cannot become user 65534 here";
    EXPECT_NE(answer, 2) << "the probe and the replacement disagree";
    EXPECT_EQ(answer == 1, c.possible);
  }
  EXPECT_EQ(dir.readFile("READONLY.WAV"), "earlier");
  EXPECT_EQ(dir.entries("ro"), std::vector<std::string>{"MINE.WAV"});
  std::vector<std::string> after = dir.entries();
  EXPECT_EQ(after.size(), before.size() + 1);  // OUT.WAV, which the replacement made
}

}  // namespace
}  // namespace platform
