// The names that only the POSIX side's own matching decides, on a file system that tells case
// apart: each component as written when that exists, else the entry equal to it without regard
// to ASCII case, the first in byte order when there are several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/file_stream_test_support.h"

namespace platform {
namespace {

TEST(OpenForReadingTest, FindsTheEntryThatThePosixSideMatches) {
  lookup_cases::expectFound({
      {"several matches: first in byte order",
       {"loop.wav", "Loop.wav", "LOOP.wav"},
       {},
       "LOOP.WAV",
       "LOOP.wav"},
      {"the name as written wins",
       {"loop.wav", "LOOP.WAV", "Loop.wav"},
       {},
       "loop.wav",
       "loop.wav"},
      {"non-ASCII bytes must match exactly",
       {"\xC3\xA9t\xC3\xA9.wav"},
       {},
       "\xC3\x89T\xC3\x89.WAV",
       "(none)"},
      // The directory exists as written, so the file that matches only without case is not used.
      {"a directory as written hides a file in other case",
       {"loop.wav"},
       {"LOOP.WAV"},
       "LOOP.WAV",
       "(none)"},
      {"several matches, the first a directory", {"loop.wav"}, {"Loop.wav"}, "LOOP.WAV", "(none)"},
  });
}

TEST(RemoveFileTest, DeletesWhatThePosixSideMatches) {
  lookup_cases::expectRemoved({
      {"several: the first in byte order",
       {"temp.tap", "Temp.tap"},
       {},
       "TEMP.TAP",
       true,
       {"temp.tap"}},
      {"as written wins", {"temp.tap", "TEMP.TAP"}, {}, "TEMP.TAP", true, {"temp.tap"}},
  });
}

}  // namespace
}  // namespace platform
