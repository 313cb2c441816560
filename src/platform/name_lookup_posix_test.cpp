#include "platform/name_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::ScopedWorkingDirectory;
using test_support::TemporaryDirectory;

struct LookupCase {
  const char* comment;
  std::vector<std::string> files;        // made with the directories on the way
  std::vector<std::string> directories;  // made before the files
  std::vector<std::string> links;        // "NAME>TARGET", made last
  const char* asked;
  const char* resolved;
};

// What the file streams, the replacement and the plain file all open: the entries that exist
// are found whatever their case, and what is new keeps the name as written.
const LookupCase LOOKUP_CASES[] = {
    {"exact name", {"LOOP.WAV"}, {}, {}, "LOOP.WAV", "LOOP.WAV"},
    {"other case on disk", {"loop.wav"}, {}, {}, "LOOP.WAV", "loop.wav"},
    {"several matches: first in byte order",
     {"loop.wav", "Loop.wav", "LOOP.wav"},
     {},
     {},
     "LOOP.WAV",
     "LOOP.wav"},
    {"the name as written wins", {"loop.wav", "LOOP.WAV"}, {}, {}, "loop.wav", "loop.wav"},
    {"directories matched too", {"snd/Sub/pad.wav"}, {}, {}, "SND/SUB/PAD.WAV", "snd/Sub/pad.wav"},
    {"backslash becomes slash",
     {"snd/sub/pad.wav"},
     {},
     {},
     "SND\\SUB\\PAD.WAV",
     "snd/sub/pad.wav"},
    {"empty components dropped", {"snd/pad.wav"}, {}, {}, "SND//PAD.WAV", "snd/pad.wav"},
    {"dot and dot-dot kept",
     {"snd/pad.wav"},
     {"other"},
     {},
     "OTHER/../SND/./PAD.WAV",
     "other/../snd/./pad.wav"},
    {"a trailing slash kept", {}, {"snd"}, {}, "SND/", "snd/"},
    {"a new file in a found directory", {"snd/pad.wav"}, {}, {}, "SND/NEW.WAV", "snd/NEW.WAV"},
    // Nothing is looked up behind a component that is not there, though it would match.
    {"the rest as written after a missing component",
     {"snd/sub/pad.wav"},
     {},
     {},
     "SND/NONE/SUB",
     "snd/NONE/SUB"},
    {"non-ASCII bytes must match exactly",
     {"\xC3\xA9t\xC3\xA9.wav"},
     {},
     {},
     "\xC3\x89T\xC3\x89.WAV",
     "\xC3\x89T\xC3\x89.WAV"},
    {"a link that leads nowhere is an entry", {}, {}, {"temp.tap>NOWHERE"}, "TEMP.TAP", "temp.tap"},
    {"nothing", {}, {}, {}, "", ""},
};

TEST(ResolveCaseBlindTest, UsesEachComponentAsWrittenOrTheEntryEqualWithoutCase) {
  for (const LookupCase& c : LOOKUP_CASES) {
    SCOPED_TRACE(c.comment);
    TemporaryDirectory dir;
    for (const std::string& d : c.directories) dir.makeDirectory(d);
    for (const std::string& f : c.files) dir.writeFile(f, f);
    for (const std::string& link : c.links) {
      std::string name = link.substr(0, link.find('>'));
      std::string target = link.substr(link.find('>') + 1);
      ASSERT_EQ(::symlink(target.c_str(), dir.pathOf(name).c_str()), 0);
    }
    ScopedWorkingDirectory inside(dir.path());
    EXPECT_EQ(resolveCaseBlind(c.asked), c.resolved);
  }
}

TEST(ResolveCaseBlindTest, AbsolutePathsStartAtTheRoot) {
  TemporaryDirectory dir;
  dir.writeFile("snd/pad.wav", "");
  EXPECT_EQ(resolveCaseBlind(dir.pathOf("SND/PAD.WAV")), dir.pathOf("snd/pad.wav"));
  EXPECT_EQ(resolveCaseBlind(dir.pathOf("SND\\NEW.WAV")), dir.pathOf("snd/NEW.WAV"));
  EXPECT_EQ(resolveCaseBlind("/"), "/");
}

}  // namespace
}  // namespace platform
