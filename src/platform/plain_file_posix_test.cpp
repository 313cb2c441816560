// The intermediate file on POSIX: never written through a symbolic link nor into a FIFO, and a
// write that fails is reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/plain_file.h"
#include "support/forked_child.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::exitCode;
using test_support::ForkedChild;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

bool writeAll(OutputFile& file, const std::string& content) {
  return file.write(content.data(), static_cast<uint32_t>(content.size()));
}

// A link planted under the name (to a file, or to where a file could be created) is refused and
// nothing is written through it. A FIFO is refused too, rather than waited on.
TEST(PlainFileTest, RefusesWhatIsNotAFileOfItsOwn) {
  for (bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists);
    TemporaryDirectory dir;
    if (targetExists) {
      ASSERT_TRUE(dir.writeFile("VICTIM", "precious"));
    }
    ASSERT_EQ(::symlink("VICTIM", dir.pathOf("TEMP.TAP").c_str()), 0);
    EXPECT_EQ(createPlainFile(dir.pathOf("TEMP.TAP")), nullptr);
    EXPECT_EQ(dir.entries(), targetExists ? (Names{"TEMP.TAP", "VICTIM"}) : Names{"TEMP.TAP"});
    if (targetExists) {
      EXPECT_EQ(dir.readFile("VICTIM"), "precious");
    }
    struct stat info;
    ASSERT_EQ(::lstat(dir.pathOf("TEMP.TAP").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
  }
  TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo(dir.pathOf("TEMP.TAP").c_str(), 0644), 0);
  EXPECT_EQ(createPlainFile(dir.pathOf("TEMP.TAP")), nullptr);
}

// A write that really fails (a file size limit) is reported by finish(), and what was written
// stays for the user to look at.
TEST(PlainFileTest, FinishReportsAFailedWrite) {
  TemporaryDirectory dir;
  ForkedChild child([&] {
    struct rlimit limit = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    ::signal(SIGXFSZ, SIG_IGN);
    std::unique_ptr<OutputFile> file = createPlainFile(dir.pathOf("TEMP.TAP"));
    if (file == nullptr) return 2;
    for (int i = 0; i < 10; ++i) writeAll(*file, std::string(1000, 'x'));
    return file->finish() ? 3 : 0;
  });
  ASSERT_EQ(exitCode(child.wait()), 0);
  EXPECT_EQ(dir.entries(), Names{"TEMP.TAP"});
  EXPECT_EQ(dir.readFile("TEMP.TAP"), std::string(4096, 'x'));
}

}  // namespace
}  // namespace platform
