// The destination on Windows: replaced by one move, which the system refuses for a read-only file
// or one that another program holds open without letting it go; a symbolic link is followed where
// one can be made; a long path is written as any other. No temporary file is left beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"
#include "support/deep_directory_windows.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

bool writeAll(OutputFile& file, const std::string& content) {
  return file.write(content.data(), static_cast<uint32_t>(content.size()));
}

bool makeReadOnly(const std::string& path) {
  return SetFileAttributesW(wideFromUtf8(path).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}

bool isReparsePoint(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The file opened as another program might hold it: for reading, letting others read only.
UniqueHandle holdOpen(const std::string& path) {
  return UniqueHandle(CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(ReplacementFileWindowsTest, AReadOnlyDestinationIsNotReplaced) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
  ASSERT_TRUE(makeReadOnly(dir.pathOf("OUT.WAV")));
  EXPECT_EQ(createReplacement(dir.pathOf("out.wav")), nullptr);
  EXPECT_EQ(dir.entries(), Names{"OUT.WAV"});
  EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
}

// The destination was made read-only while the new file was written: it is not replaced, and the
// temporary file goes.
TEST(ReplacementFileWindowsTest, ADestinationMadeReadOnlyMeanwhileIsNotReplaced) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
  std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT.WAV"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(writeAll(*file, "new sound"));
  ASSERT_TRUE(makeReadOnly(dir.pathOf("OUT.WAV")));
  EXPECT_FALSE(file->finish());
  EXPECT_EQ(dir.entries(), Names{"OUT.WAV"});
  EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
}

// Another program opened the destination meanwhile and holds it without letting it be deleted:
// the system's move fails, and the temporary file goes.
TEST(ReplacementFileWindowsTest, ADestinationHeldOpenMeanwhileIsNotReplaced) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
  std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT.WAV"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(writeAll(*file, "new sound"));
  UniqueHandle held = holdOpen(dir.pathOf("OUT.WAV"));
  ASSERT_TRUE(held.valid());
  bool finished = file->finish();
  held.reset();
  if (finished) {
    GTEST_SKIP() << "the system here replaces a file that another program holds open (wine does)";
  }
  EXPECT_EQ(dir.entries(), Names{"OUT.WAV"});
  EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
}

TEST(ReplacementFileWindowsTest, ADestinationHeldOpenWithoutSharingIsRefused) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("OUT.WAV", "old sound"));
  UniqueHandle held = holdOpen(dir.pathOf("OUT.WAV"));
  ASSERT_TRUE(held.valid());
  EXPECT_EQ(createReplacement(dir.pathOf("OUT.WAV")), nullptr);
  held.reset();
  EXPECT_EQ(dir.entries(), Names{"OUT.WAV"});
  EXPECT_EQ(dir.readFile("OUT.WAV"), "old sound");
}

// A destination whose full path is longer than the classic limit of the file calls (MAX_PATH).
TEST(ReplacementFileWindowsTest, ALongPathIsReplacedAsAnyOther) {
  TemporaryDirectory dir;
  test_support::DeepDirectory deep(dir);
  ASSERT_TRUE(deep.writeFile("OUT.WAV", "old sound"));
  std::unique_ptr<OutputFile> file = createReplacement(deep.pathOf("out.wav"));
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(writeAll(*file, "new sound"));
  EXPECT_EQ(deep.entries().size(), 2u);
  ASSERT_TRUE(file->finish());
  EXPECT_EQ(deep.entries(), Names{"OUT.WAV"});
  EXPECT_EQ(deep.readFile("OUT.WAV"), "new sound");
}

// The file that a symbolic link leads to is replaced in its own directory; the link stays.
TEST(ReplacementFileWindowsTest, FollowsASymbolicLink) {
  TemporaryDirectory dir;
  ASSERT_TRUE(dir.writeFile("SUB/TARGET.WAV", "old sound"));
  std::wstring link = wideFromUtf8(dir.pathOf("OUT.WAV"));
  if (!CreateSymbolicLinkW(link.c_str(), wideFromUtf8(dir.pathOf("SUB\\TARGET.WAV")).c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      !isReparsePoint(link)) {
    GTEST_SKIP() << "no symbolic link can be made here (the user may not, or the system "
                    "cannot: wine says it made one and makes nothing)";
  }
  std::unique_ptr<OutputFile> file = createReplacement(dir.pathOf("OUT.WAV"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(dir.entries("SUB").size(), 2u);  // written beside the target
  ASSERT_TRUE(writeAll(*file, "new sound"));
  ASSERT_TRUE(file->finish());
  EXPECT_EQ(dir.readFile("SUB/TARGET.WAV"), "new sound");
  EXPECT_TRUE(isReparsePoint(link));
  EXPECT_EQ(dir.entries("SUB"), Names{"TARGET.WAV"});
}

}  // namespace
}  // namespace platform
