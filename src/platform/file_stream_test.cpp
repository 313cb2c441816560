#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::ScopedWorkingDirectory;
using test_support::TemporaryDirectory;

// Reads a whole stream; the fixtures are small.
std::string readAll(Stream& stream) {
  std::string bytes;
  char buffer[256];
  while (uint32_t got = stream.read(buffer, sizeof(buffer))) bytes.append(buffer, got);
  return bytes;
}

// The content of the file that openForReading finds, or "(none)".
std::string contentFound(const std::string& path) {
  std::unique_ptr<Stream> file = openForReading(path);
  return file ? readAll(*file) : "(none)";
}

// Makes the directories, then the files, each file holding its own name.
void fill(const TemporaryDirectory& dir, const std::vector<std::string>& directories,
          const std::vector<std::string>& files) {
  for (const std::string& d : directories) dir.makeDirectory(d);
  for (const std::string& f : files) dir.writeFile(f, f);
}

struct LookupCase {
  const char* comment;
  std::vector<std::string> files;        // each file holds its own name
  std::vector<std::string> directories;  // made before the files
  const char* asked;                     // relative to the directory
  const char* found;                     // the content read, or "(none)"
};

// Names are matched component by component: as written when that exists, else the entry that is
// equal without regard to ASCII case, the first in byte order when there are several.
const LookupCase LOOKUP_CASES[] = {
    {"exact name", {"LOOP.WAV"}, {}, "LOOP.WAV", "LOOP.WAV"},
    {"other case on disk", {"loop.wav"}, {}, "LOOP.WAV", "loop.wav"},
    {"mixed case on disk", {"Loop.Wav"}, {}, "LOOP.WAV", "Loop.Wav"},
    {"several matches: first in byte order",
     {"loop.wav", "Loop.wav", "LOOP.wav"},
     {},
     "LOOP.WAV",
     "LOOP.wav"},
    {"the name as written wins", {"loop.wav", "LOOP.WAV", "Loop.wav"}, {}, "loop.wav", "loop.wav"},
    {"directories matched too", {"snd/Sub/pad.wav"}, {}, "SND/SUB/PAD.WAV", "snd/Sub/pad.wav"},
    {"backslash separates", {"snd/sub/pad.wav"}, {}, "SND\\SUB\\PAD.WAV", "snd/sub/pad.wav"},
    {"dot and dot-dot", {"snd/pad.wav"}, {"other"}, "OTHER/../SND/./PAD.WAV", "snd/pad.wav"},
    {"missing file", {"loop.wav"}, {}, "LOOPS.WAV", "(none)"},
    {"missing directory", {"snd/pad.wav"}, {}, "SOUND/PAD.WAV", "(none)"},
    {"non-ASCII bytes must match exactly",
     {"\xC3\xA9t\xC3\xA9.wav"},
     {},
     "\xC3\x89T\xC3\x89.WAV",
     "(none)"},
    {"a directory is not a file", {}, {"LOOP.WAV"}, "LOOP.WAV", "(none)"},
    // The directory exists as written, so the file that matches only without case is not used.
    {"a directory as written hides a file in other case",
     {"loop.wav"},
     {"LOOP.WAV"},
     "LOOP.WAV",
     "(none)"},
    {"several matches, the first a directory", {"loop.wav"}, {"Loop.wav"}, "LOOP.WAV", "(none)"},
};

TEST(OpenForReadingTest, FindsFilesWithoutRegardToCaseButNeverADirectory) {
  for (const LookupCase& c : LOOKUP_CASES) {
    SCOPED_TRACE(c.comment);
    TemporaryDirectory dir;
    fill(dir, c.directories, c.files);
    EXPECT_EQ(contentFound(dir.pathOf(c.asked)), c.found);
  }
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
  struct Case {
    const char* comment;
    std::vector<std::string> files;
    std::vector<std::string> directories;
    const char* asked;
    bool removed;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"exact name", {"TEMP.TAP", "other"}, {}, "TEMP.TAP", true, {"other"}},
      {"other case on disk", {"temp.tap"}, {}, "TEMP.TAP", true, {}},
      {"several: the first in byte order",
       {"temp.tap", "Temp.tap"},
       {},
       "TEMP.TAP",
       true,
       {"temp.tap"}},
      {"as written wins", {"temp.tap", "TEMP.TAP"}, {}, "TEMP.TAP", true, {"temp.tap"}},
      {"nothing there", {"other"}, {}, "TEMP.TAP", false, {"other"}},
      {"a directory stays", {}, {"temp.tap"}, "TEMP.TAP", false, {"temp.tap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    TemporaryDirectory dir;
    fill(dir, c.directories, c.files);
    EXPECT_EQ(removeFile(dir.pathOf(c.asked)), c.removed);
    EXPECT_EQ(dir.entries(), c.left);
  }
}

}  // namespace
}  // namespace platform
