// The destination is replaced whole or not at all. These tests use real files in a scratch
// directory and list it afterwards: no temporary file may be left beside the destination. (What
// only one system has is in replacement_file_posix_test.cpp and replacement_file_windows_test.cpp.)
#include "platform/replacement_file.h"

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

// More than the file's 64 KiB buffer, so that it reaches the disk in several writes.
std::string largeContent() {
  std::string content;
  for (int i = 0; i < 300000; ++i) content.push_back(static_cast<char>('a' + i % 26));
  return content;
}

TEST(ReplacementFileTest, FinishReplacesTheFileWhole) {
  struct Case {
    const char* existing;  // a file already there, or null
    const char* typed;     // the name the program asks for
    const char* kept;      // the name it is found under
    std::string content;
  };
  const Case cases[] = {
      {"OUT.WAV", "OUT.WAV", "OUT.WAV", "new sound"},
      {"OUT.WAV", "out.wav", "OUT.WAV", "new sound"},  // the existing name, without regard to case
      {nullptr, "NEW.WAV", "NEW.WAV", "new sound"},
      {"OUT.WAV", "OUT.WAV", "OUT.WAV", largeContent()},
      {"OUT.WAV", "OUT.WAV", "OUT.WAV", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TemporaryDirectory dir;
    if (c.existing != nullptr) {
      ASSERT_TRUE(dir.writeFile(c.existing, "old sound"));
    }
    std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf(c.typed));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writeAll(*file, c.content));
    // Until finish() the earlier file is as it was; the new one lies beside it.
    EXPECT_EQ(dir.entries().size(), c.existing != nullptr ? 2u : 1u);
    if (c.existing != nullptr) {
      EXPECT_EQ(dir.readFile(c.existing), "old sound");
    }
    EXPECT_TRUE(file->finish());
    EXPECT_FALSE(file->finish());  // only once
    EXPECT_EQ(dir.entries(), Names{c.kept});
    EXPECT_EQ(dir.readFile(c.kept), c.content);
  }
}

TEST(ReplacementFileTest, UnfinishedReplacementLeavesTheEarlierFile) {
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing);
    TemporaryDirectory dir;
    if (existing) {
      ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
    }
    {
      std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT.WAV"));
      ASSERT_NE(file, nullptr);
      ASSERT_TRUE(writeAll(*file, largeContent()));
    }  // dropped without finish()
    EXPECT_EQ(dir.entries(), existing ? Names{"OUT.WAV"} : Names{});
    if (existing) {
      EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
    }
  }
}

// The rename itself fails: the destination became a directory meanwhile.
TEST(ReplacementFileTest, FailedRenameLeavesNoTemporaryFile) {
  TemporaryDirectory dir;
  std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(writeAll(*file, "new sound"));
  ASSERT_TRUE(dir.makeDirectory("OUT"));
  ASSERT_TRUE(dir.writeFile("OUT/KEEP", "kept"));
  EXPECT_FALSE(file->finish());
  EXPECT_EQ(dir.entries(), Names{"OUT"});
  EXPECT_EQ(dir.entries("OUT"), Names{"KEEP"});
}

TEST(ReplacementFileTest, RefusesWhatCannotBeCreated) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.makeDirectory("SUB"));
  const char* names[] = {
      "MISSING/OUT.WAV",  // no such directory
      "SUB",              // a directory
      "sub",              // the same, found without regard to case
      "SUB/",             //
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(createReplacement(dir.pathOf(name)), nullptr);
    EXPECT_EQ(dir.entries(), Names{"SUB"});
    EXPECT_EQ(dir.entries("SUB"), Names{});
  }
}

}  // namespace
}  // namespace platform
