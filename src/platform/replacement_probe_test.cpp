// The question asked before a run mixes: can its destination be replaced? The answer is the one
// that the replacement itself gives, and asking changes nothing in the folder. (A FIFO and a user
// who may not write are in replacement_probe_posix_test.cpp.)
#include "platform/replacement_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "support/scratch_space.h"

namespace platform {
namespace {

using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

TEST(ReplacementProbeTest, AnswersAsTheReplacementAndLeavesTheFolderAsItWas) {
  const std::string longest(255, 'A');
  struct Case {
    const char* what;
    Names directories;  // made first
    Names files;        // then these, each holding "earlier"
    std::string name;   // the destination asked about
    bool possible;
  };
  const Case cases[] = {
      {"a new name", {}, {}, "OUT.WAV", true},
      {"a new name in a folder", {"loops"}, {}, "LOOPS/OUT.WAV", true},
      {"an earlier file", {}, {"OUT.WAV"}, "OUT.WAV", true},
      {"an earlier file in small letters", {}, {"out.wav"}, "OUT.WAV", true},
      {"a last part of 255 characters", {}, {}, longest, true},
      {"a missing folder", {}, {}, "LOOPS/OUT.WAV", false},
      {"a folder of that name", {"OUT.WAV"}, {}, "OUT.WAV", false},
      {"a file where a folder should be", {}, {"LOOPS"}, "LOOPS/OUT.WAV", false},
      {"a last part of 300 characters", {}, {}, std::string(300, 'A') + ".WAV", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    for (const std::string& name : c.directories) ASSERT_TRUE(dir.makeDirectory(name));
    for (const std::string& name : c.files) ASSERT_TRUE(dir.writeFile(name, "earlier"));
    const Names before = dir.entries();
    const Names inside = c.directories.empty() ? Names{} : dir.entries(c.directories[0]);
    EXPECT_EQ(replacementPossible(dir.pathOf(c.name)), c.possible);
    EXPECT_EQ(dir.entries(), before);
    if (!c.directories.empty()) {
      EXPECT_EQ(dir.entries(c.directories[0]), inside);
    }
    for (const std::string& name : c.files) EXPECT_EQ(dir.readFile(name), "earlier");
    // The replacement itself gives the same answer.
    std::unique_ptr<OutputFile> replacement = createReplacement(dir.pathOf(c.name));
    bool created = replacement != nullptr && replacement->finish();
    EXPECT_EQ(created, c.possible);
  }
}

}  // namespace
}  // namespace platform
