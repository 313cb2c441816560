// The destination is replaced whole or not at all. These tests use real files in a scratch
// directory and list it afterwards: no temporary file may be left beside the destination. (What
// only one system has is in replacement_file_posix_test.cpp and replacement_file_windows_test.cpp.)
#include "platform/replacement_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/temporary_name.h"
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

// A name that a replacement of destination would use, as the tests name files.
std::string temporaryOf(const std::string& destination) {
  NativePath made = temporaryName(NativePath(), NativePath(destination.begin(), destination.end()));
  return std::string(made.begin(), made.end());
}

// What runs that could not clean up left beside their destinations (names that a replacement
// makes, held by no one) goes when the next replacement in that directory begins; a replacement
// that is still being written, and everything that only looks like what a replacement leaves,
// stay.
TEST(ReplacementFileTest, RemovesWhatAbandonedReplacementsLeftAndNothingElse) {
  TemporaryDirectory dir;
  const std::string abandoned[] = {temporaryOf("A.WAV"), temporaryOf("C.WAV")};
  for (const std::string& name : abandoned) ASSERT_TRUE(dir.writeFile(name, "half a loop"));
  const std::string lookalike = ".song.wav.backup01";  // a user's hidden file of the very form
  ASSERT_TRUE(dir.writeFile(lookalike, "keep me"));
  const std::string folder = temporaryOf("D.WAV");  // a directory of such a name
  ASSERT_TRUE(dir.makeDirectory(folder + "/inside"));
  ASSERT_TRUE(dir.writeFile("keep/PRECIOUS", "keep me"));
  const std::string linked = temporaryOf("E.WAV");  // another name of a file elsewhere
  std::error_code error;
  std::filesystem::create_hard_link(dir.pathOf("keep/PRECIOUS"), dir.pathOf(linked), error);
  ASSERT_FALSE(error) << error.message();

  std::unique_ptr<OutputFile> live = createReplacement(dir.pathOf("B.WAV"));
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(writeAll(*live, "being written"));
  Names during = dir.entries();
  for (const std::string& name : abandoned) {
    EXPECT_EQ(std::count(during.begin(), during.end(), name), 0) << name;
  }
  for (const std::string& name : {lookalike, folder, linked, std::string("keep")}) {
    EXPECT_EQ(std::count(during.begin(), during.end(), name), 1) << name;
  }
  const Names liveFile = test_support::replacementFiles(during, "B.WAV");
  ASSERT_EQ(liveFile.size(), 1u);
  // The next replacement keeps the live one's file.
  std::unique_ptr<OutputFile> next = createReplacement(dir.pathOf("C.WAV"));
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(writeAll(*next, "the next loop"));
  EXPECT_EQ(test_support::replacementFiles(dir.entries(), "B.WAV"), liveFile);
  EXPECT_EQ(test_support::replacementFiles(dir.entries(), "C.WAV").size(), 1u);

  EXPECT_TRUE(live->finish());
  EXPECT_TRUE(next->finish());
  Names left = {"B.WAV", "C.WAV", lookalike, folder, linked, "keep"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(dir.entries(), left);
  EXPECT_EQ(dir.readFile("B.WAV"), "being written");
  EXPECT_EQ(dir.readFile(lookalike), "keep me");
  EXPECT_EQ(dir.readFile("keep/PRECIOUS"), "keep me");
  EXPECT_EQ(dir.entries(folder), Names{"inside"});
}

}  // namespace
}  // namespace platform
