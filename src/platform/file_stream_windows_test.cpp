// Files on Windows are found by the file system, which ignores case itself (beyond ASCII too);
// names beyond ASCII reach the file they name; a name longer than the classic limit of the file
// calls (MAX_PATH) reads as any other. The files are made with the wide calls, as any program
// makes them.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/file_stream_test_support.h"
#include "platform/unique_handle_windows.h"
#include "platform/wide_text_windows.h"
#include "support/deep_directory_windows.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using lookup_cases::contentFound;
using test_support::TemporaryDirectory;

// Writes content as the file at path (UTF-8), through the wide calls.
bool writeWide(const std::string& path, const std::string& content) {
  UniqueHandle file(CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file.valid() &&
         WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr) &&
         written == content.size();
}

TEST(OpenForReadingWindowsTest, NamesBeyondAsciiAreFoundInAnyCase) {
  TemporaryDirectory dir;
  ASSERT_TRUE(writeWide(dir.pathOf("\xC3\xA9t\xC3\xA9.wav"), "summer"));  // été.wav
  EXPECT_EQ(contentFound(dir.pathOf("\xC3\xA9t\xC3\xA9.wav")), "summer");
  EXPECT_EQ(contentFound(dir.pathOf("\xC3\xA9T\xC3\xA9.WAV")), "summer");  // as the program asks
  EXPECT_EQ(contentFound(dir.pathOf("\xC3\x89T\xC3\x89.WAV")), "summer");  // ÉTÉ.WAV
  EXPECT_TRUE(removeFile(dir.pathOf("\xC3\x89T\xC3\x89.WAV")));
  EXPECT_TRUE(dir.entries().empty());
}

TEST(OpenForReadingWindowsTest, ALongPathReadsAsAnyOther) {
  TemporaryDirectory dir;
  test_support::DeepDirectory deep(dir);
  ASSERT_TRUE(deep.writeFile("LONG.WAV", "deep"));
  EXPECT_EQ(contentFound(deep.pathOf("LONG.WAV")), "deep");
  EXPECT_EQ(contentFound(deep.pathOf("long.wav")), "deep");
  EXPECT_TRUE(removeFile(deep.pathOf("LONG.WAV")));
  EXPECT_EQ(deep.entries(), std::vector<std::string>{});
}

// The classic limit is lifted by the long form of the full path, made by the system's own rules;
// a name within the limit goes as written, so that every rule of the system applies to it.
TEST(WidePathTest, OnlyANameTooLongForTheClassicLimitGoesAsALongPath) {
  EXPECT_EQ(widePath("LOOP.WAV"), L"LOOP.WAV");
  EXPECT_EQ(widePath("C:LOOP.WAV"), L"C:LOOP.WAV");
  EXPECT_EQ(widePath("snd/pad.wav"), L"snd/pad.wav");
  // A name too long as written, though short once its ".." are resolved.
  const std::string part(100, 'n');
  std::wstring wide = widePath("dir/" + part + "/" + part + "/" + part + "/../../../x.wav");
  EXPECT_EQ(wide.substr(0, 4), L"\\\\?\\");
  EXPECT_EQ(wide.find(L'/'), std::wstring::npos);
  EXPECT_EQ(wide.find(L"\\.."), std::wstring::npos);
  EXPECT_EQ(wide.substr(wide.size() - 10), L"\\dir\\x.wav");
}

}  // namespace
}  // namespace platform
