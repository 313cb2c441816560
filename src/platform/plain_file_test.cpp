// The intermediate file: created or emptied under its own name. (What it must never be written
// through is each system's own: plain_file_posix_test.cpp, plain_file_windows_test.cpp.)
#include "platform/plain_file.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace platform
