#include "text/path_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected parts; nullptr marks a part the name does not have, which must be a String without a
// buffer.
struct Parts {
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
};

void expectPart(const String& part, const char* expected, const char* what) {
  SCOPED_TRACE(what);
  if (expected == nullptr) {
    EXPECT_EQ(part.chars, nullptr);
    EXPECT_EQ(part.length, 0);
    EXPECT_EQ(part.capacity, 0);
  } else {
    EXPECT_EQ(part.view(), expected);
    EXPECT_EQ(part.capacity, part.length + 1);
  }
}

void expectParts(const PathName& p, const Parts& parts) {
  expectPart(p.drive, parts.drive, "drive");
  expectPart(p.dir, parts.dir, "dir");
  expectPart(p.name, parts.name, "name");
  expectPart(p.ext, parts.ext, "ext");
}

TEST(PathNameTest, DefaultIsFiveEmptyStrings) {
  PathName p;
  expectPart(p.path, nullptr, "path");
  expectParts(p, {nullptr, nullptr, nullptr, nullptr});
}

TEST(PathNameTest, SplitsIntoParts) {
  struct Case {
    const char* path;
    Parts parts;
  };
  const Case cases[] = {
      {"C:\\SND\\LOOP.WAV", {"C:", "\\SND\\", "LOOP", ".WAV"}},
      {"LOOP", {nullptr, nullptr, "LOOP", nullptr}},
      {"A.B.C", {nullptr, nullptr, "A.B", ".C"}},
      {"LONGFILENAME.WAVE", {nullptr, nullptr, "LONGFILENAME", ".WAVE"}},  // nothing cut
      {"C:LOOP.EWS", {"C:", nullptr, "LOOP", ".EWS"}},
      {"/HOME/ME/SND/PAD.WAV", {nullptr, "/HOME/ME/SND/", "PAD", ".WAV"}},
      {"  LEAD.WAV", {nullptr, nullptr, "  LEAD", ".WAV"}},  // leading blanks kept
      {".WAV", {nullptr, nullptr, nullptr, ".WAV"}},         // an extension only
      {"SND/..", {nullptr, "SND/..", nullptr, nullptr}},     // ".." is a directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathName p{String(c.path)};
    EXPECT_EQ(p.path.view(), c.path);
    expectParts(p, c.parts);
  }
}

TEST(PathNameTest, PathIsItsOwnCopy) {
  String text("LOOP.WAV");
  PathName p(text);
  EXPECT_NE(p.path.chars, text.chars);
  // An empty name, even one with a buffer, gives five Strings without one.
  PathName empty{String("")};
  expectPart(empty.path, nullptr, "path");
  expectParts(empty, {nullptr, nullptr, nullptr, nullptr});
}

TEST(PathNameTest, AssignmentCopiesAllFive) {
  PathName target{String("OLD/NAME.EWS")};
  PathName other{String("C:\\SND\\LOOP.WAV")};
  target = other;
  EXPECT_EQ(target.path.view(), "C:\\SND\\LOOP.WAV");
  expectParts(target, {"C:", "\\SND\\", "LOOP", ".WAV"});
  EXPECT_NE(target.name.chars, other.name.chars);
  target = PathName{String("LOOP")};
  expectParts(target, {nullptr, nullptr, "LOOP", nullptr});
}

TEST(PathNameTest, RebuildJoinsAndSplitsAgain) {
  // The separator that the host's names use: what a rebuild adds.
  const std::string upAndAdded = std::string("SND/..") + (LOOPMIX_ON_WINDOWS ? "\\" : "/");
  const std::string rebuiltUp = upAndAdded + ".WAV";
  struct Case {
    const char* path;
    const char* newExt;
    const char* rebuilt;
    Parts parts;
  };
  const Case cases[] = {
      {"C:\\SND\\LOOP", ".WAV", "C:\\SND\\LOOP.WAV", {"C:", "\\SND\\", "LOOP", ".WAV"}},
      {"OUT.XYZ", ".WAV", "OUT.WAV", {nullptr, nullptr, "OUT", ".WAV"}},
      {"LONGFILENAME.WAVE", ".WAV", "LONGFILENAME.WAV", {nullptr, nullptr, "LONGFILENAME", ".WAV"}},
      {"C:LOOP", ".WAV", "C:LOOP.WAV", {"C:", nullptr, "LOOP", ".WAV"}},
      // A directory that ends the name gets a separator before what now follows it.
      {"SND/..", ".WAV", rebuiltUp.c_str(), {nullptr, upAndAdded.c_str(), nullptr, ".WAV"}},
      // The dot is added when the extension lacks one.
      {"LOOP", "WAV", "LOOP.WAV", {nullptr, nullptr, "LOOP", ".WAV"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathName p{String(c.path)};
    p.ext = String(c.newExt);
    ASSERT_TRUE(p.rebuild());
    EXPECT_EQ(p.path.view(), c.rebuilt);
    expectParts(p, c.parts);
  }
}

TEST(PathNameTest, RebuildRefusesANameLongerThanAStringHolds) {
  std::string name(String::MAX_LENGTH - 3, 'A');
  PathName tooLong{String(name)};
  tooLong.ext = String(".WAV");
  ASSERT_FALSE(tooLong.rebuild());  // MAX_LENGTH + 1 characters
  EXPECT_EQ(tooLong.path.view(), name);
  EXPECT_EQ(tooLong.ext.view(), ".WAV");

  PathName longest{String(name.substr(1))};
  longest.ext = String(".WAV");
  ASSERT_TRUE(longest.rebuild());
  EXPECT_EQ(longest.path.length, String::MAX_LENGTH);
}

}  // namespace
