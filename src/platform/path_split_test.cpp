#include "platform/path_split.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct SplitCase {
  std::string path;
  PathParts parts;
};

// Host rules: nothing cut or skipped, "/" and "\" both separate, "X:" is a drive.
const SplitCase SPLIT_CASES[] = {
    {"C:\\SND\\LOOP.WAV", {"C:", "\\SND\\", "LOOP", ".WAV"}},
    {"LOOP", {"", "", "LOOP", ""}},
    {"A.B.C", {"", "", "A.B", ".C"}},
    {"LONGFILENAME.WAVE", {"", "", "LONGFILENAME", ".WAVE"}},  // no 8.3 cut
    {"C:LOOP.EWS", {"C:", "", "LOOP", ".EWS"}},
    {"C:", {"C:", "", "", ""}},
    {"/HOME/ME/SND/PAD.WAV", {"", "/HOME/ME/SND/", "PAD", ".WAV"}},
    {"SND\\SUB/PAD.WAV", {"", "SND\\SUB/", "PAD", ".WAV"}},  // either separator, the last counts
    {"DIR.X/LOOP", {"", "DIR.X/", "LOOP", ""}},  // a dot in the directory is no extension
    {"  LEAD.WAV", {"", "", "  LEAD", ".WAV"}},  // leading blanks are part of the name
    {".WAV", {"", "", "", ".WAV"}},              // a leading dot begins the extension
    {"SND/.WAV", {"", "SND/", "", ".WAV"}},
    {"LOOP.", {"", "", "LOOP", "."}},
    {"...", {"", "", "..", "."}},
    {".", {"", ".", "", ""}},  // "." and ".." that end a name are directories
    {"..", {"", "..", "", ""}},
    {"SND/..", {"", "SND/..", "", ""}},
    {"C:..", {"C:", "..", "", ""}},
    {"SND/", {"", "SND/", "", ""}},
    {"/", {"", "/", "", ""}},
    {":LOOP", {"", "", ":LOOP", ""}},  // a colon elsewhere is part of the name
    {"", {"", "", "", ""}},
    {std::string(300, 'N') + ".WAV", {"", "", std::string(300, 'N'), ".WAV"}},  // no limit
};

TEST(SplitPathTest, CutsDriveDirectoryNameAndTheLastExtension) {
  for (const SplitCase& c : SPLIT_CASES) {
    SCOPED_TRACE(c.path);
    PathParts parts = splitPath(c.path);
    EXPECT_EQ(parts.drive, c.parts.drive);
    EXPECT_EQ(parts.dir, c.parts.dir);
    EXPECT_EQ(parts.name, c.parts.name);
    EXPECT_EQ(parts.ext, c.parts.ext);
  }
}

TEST(SplitPathTest, MergeGivesTheSplitNameBack) {
  for (const SplitCase& c : SPLIT_CASES) {
    PathParts parts = splitPath(c.path);
    EXPECT_EQ(mergePath(parts.drive, parts.dir, parts.name, parts.ext), c.path);
  }
}

// The separator that a merge adds is the host's own.
const char* const ADDED_SEPARATOR = LOOPMIX_ON_WINDOWS ? "\\" : "/";

TEST(MergePathTest, JoinsThePartsAddingOnlyTheSeparatorsTheyLack) {
  struct Case {
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    std::string merged;
  };
  const Case cases[] = {
      {"C:", "\\SND\\", "LOOP", ".WAV", "C:\\SND\\LOOP.WAV"},
      {"C", "", "LOOP", ".WAV", "C:LOOP.WAV"},  // the drive's letter and a colon
      // The separator added after a bare directory.
      {"", "SND", "LOOP", ".WAV", std::string("SND") + ADDED_SEPARATOR + "LOOP.WAV"},
      {"", "SND\\", "LOOP", ".WAV", "SND\\LOOP.WAV"},  // not after one that has a separator
      {"", "SND/..", "", ".WAV", std::string("SND/..") + ADDED_SEPARATOR + ".WAV"},
      {"", "SND", "", "", "SND"},           // nothing follows the directory: no separator
      {"", "", "LOOP", "WAV", "LOOP.WAV"},  // a dot added to an extension without one
      {"", "", "LOOP", "", "LOOP"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mergePath(c.drive, c.dir, c.name, c.ext), c.merged);
  }
}

}  // namespace
}  // namespace platform
