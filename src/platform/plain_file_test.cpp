// The intermediate file: created or emptied under its own name. (What it must never be written
// through is each system's own: plain_file_posix_test.cpp, plain_file_windows_test.cpp.)
#include "platform/plain_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

bool writeAll(OutputFile& file, const std::string& content) {
  return file.write(content.data(), static_cast<uint32_t>(content.size()));
}

TEST(PlainFileTest, CreatesOrEmptiesTheFile) {
  struct Case {
    const char* existing;  // a file already there, or null
    const char* written;   // the name it ends up under
  };
  const Case cases[] = {
      {nullptr, "TEMP.TAP"},
      {"TEMP.TAP", "TEMP.TAP"},  // a longer earlier file is emptied first
      {"temp.tap", "temp.tap"},  // found without regard to case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TemporaryDirectory dir;
    if (c.existing != nullptr) {
      ASSERT_TRUE(dir.writeFile(c.existing, std::string(1000, 'o')));
    }
    std::unique_ptr<OutputFile> file = createPlainFile(dir.pathOf("TEMP.TAP"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writeAll(*file, "TAPE"));
    EXPECT_TRUE(file->finish());
    EXPECT_EQ(dir.entries(), Names{c.written});
    EXPECT_EQ(dir.readFile(c.written), "TAPE");
  }
}

// A TEMP.TAP that is another name of a file elsewhere is taken off that file and made anew: the
// file keeps its bytes under its other name.
TEST(PlainFileTest, AnotherNameOfAFileIsMadeAnew) {
  for (const char* name : {"TEMP.TAP", "temp.tap"}) {
    SCOPED_TRACE(name);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("keep/PRECIOUS", "precious"));
    std::error_code error;
    std::filesystem::create_hard_link(dir.pathOf("keep/PRECIOUS"), dir.pathOf(name), error);
    if (error) GTEST_SKIP() << "no hard link can be made here: " << error.message();
    std::unique_ptr<OutputFile> file = createPlainFile(dir.pathOf("TEMP.TAP"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writeAll(*file, "TAPE"));
    EXPECT_TRUE(file->finish());
    EXPECT_EQ(dir.readFile("keep/PRECIOUS"), "precious");
    // The new file has the name that the entry found has on POSIX, and on Windows, whose file
    // system finds the entry itself, the name as asked.
    const char* made = LOOPMIX_ON_WINDOWS ? "TEMP.TAP" : name;
    EXPECT_EQ(dir.readFile(made), "TAPE");
    Names left = {"keep", made};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.entries(), left);
  }
}

}  // namespace
}  // namespace platform
