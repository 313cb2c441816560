#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_stream_test_support.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using lookup_cases::contentFound;
using test_support::ScopedWorkingDirectory;
using test_support::TemporaryDirectory;

// Names are matched component by component without regard to case: on POSIX by the program, on
// Windows by the file system. What only the program's own matching decides (several entries that
// differ only in case, bytes beyond ASCII) is in file_stream_posix_test.cpp.
TEST(OpenForReadingTest, FindsFilesWithoutRegardToCaseButNeverADirectory) {
  lookup_cases::expectFound({
      {"exact name", {"LOOP.WAV"}, {}, "LOOP.WAV", "LOOP.WAV"},
      {"other case on disk", {"loop.wav"}, {}, "LOOP.WAV", "loop.wav"},
      {"mixed case on disk", {"Loop.Wav"}, {}, "LOOP.WAV", "Loop.Wav"},
      {"directories matched too", {"snd/Sub/pad.wav"}, {}, "SND/SUB/PAD.WAV", "snd/Sub/pad.wav"},
      {"backslash separates", {"snd/sub/pad.wav"}, {}, "SND\\SUB\\PAD.WAV", "snd/sub/pad.wav"},
      {"dot and dot-dot", {"snd/pad.wav"}, {"other"}, "OTHER/../SND/./PAD.WAV", "snd/pad.wav"},
      {"missing file", {"loop.wav"}, {}, "LOOPS.WAV", "(none)"},
      {"missing directory", {"snd/pad.wav"}, {}, "SOUND/PAD.WAV", "(none)"},
      {"a directory is not a file", {}, {"LOOP.WAV"}, "LOOP.WAV", "(none)"},
  });
}

TEST(OpenForReadingTest, RelativeNamesStartInTheWorkingDirectory) {
  TemporaryDirectory dir;
  dir.writeFile("snd/loop.wav", "bytes");
  ScopedWorkingDirectory inside(dir.path());
  EXPECT_EQ(contentFound("SND/LOOP.WAV"), "bytes");
  EXPECT_EQ(contentFound("./snd\\LOOP.wav"), "bytes");
  EXPECT_EQ(contentFound("SND"), "(none)");
}

TEST(OpenForReadingTest, StreamReportsSizeAndEnd) {
  TemporaryDirectory dir;
  dir.writeFile("a.wav", "0123456789");
  std::unique_ptr<Stream> file = openForReading(dir.pathOf("A.WAV"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->remaining(), 10u);
  char buffer[16];
  EXPECT_EQ(file->read(buffer, 4), 4u);
  EXPECT_FALSE(file->atEnd());
  EXPECT_EQ(file->remaining(), 6u);
  EXPECT_EQ(file->read(buffer, 16), 6u);
  EXPECT_TRUE(file->atEnd());
}

TEST(RemoveFileTest, DeletesWhatTheLookupFinds) {
  lookup_cases::expectRemoved({
      {"exact name", {"TEMP.TAP", "other"}, {}, "TEMP.TAP", true, {"other"}},
      {"other case on disk", {"temp.tap"}, {}, "TEMP.TAP", true, {}},
      {"nothing there", {"other"}, {}, "TEMP.TAP", false, {"other"}},
      {"a directory stays", {}, {"temp.tap"}, "TEMP.TAP", false, {"temp.tap"}},
  });
}

}  // namespace
}  // namespace platform
