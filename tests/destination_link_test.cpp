// A destination that is a symbolic link is followed: the file it leads to is replaced whole in its
// own directory, with its permissions, and the links on the way stay as they were. (A TEMP.TAP
// planted as a link is in stage_failure_test.cpp: it is never written through.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::replacementFiles;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

const std::string SOURCE = test_support::monoWav(test_support::noiseSamples(500));

RunResult runTo(const TemporaryDirectory& dir, const std::string& destination) {
  return runProgram(test_support::loopmixIn(dir, {"in.wav", destination, "/T=3", "/S=64"}));
}

std::optional<std::string> linkTarget(const TemporaryDirectory& dir, const std::string& name) {
  char target[4096];
  ssize_t length = ::readlink(dir.pathOf(name).c_str(), target, sizeof(target));
  if (length < 0) return std::nullopt;
  return std::string(target, static_cast<size_t>(length));
}

TEST(DestinationLink, IsFollowedAndItsTargetReplacedWhole) {
  SKIP_UNLESS_POSIX_PROGRAM("this system's symbolic links");
  struct Case {
    const char* what;
    Names links;         // "NAME>TARGET", made in this order
    const char* target;  // the file that the links lead to
    bool targetExists;
    Names top;    // the working directory afterwards
    Names loops;  // its subdirectory loops afterwards
  };
  const Case cases[] = {
      {"to a file",
       {"OUT.WAV>loops/REAL.WAV"},
       "loops/REAL.WAV",
       true,
       {"OUT.WAV", "in.wav", "loops"},
       {"REAL.WAV"}},
      {"to nothing yet",
       {"OUT.WAV>loops/NEW.WAV"},
       "loops/NEW.WAV",
       false,
       {"OUT.WAV", "in.wav", "loops"},
       {"NEW.WAV"}},
      {"through another link",
       {"MID>loops/REAL.WAV", "OUT.WAV>MID"},
       "loops/REAL.WAV",
       true,
       {"MID", "OUT.WAV", "in.wav", "loops"},
       {"REAL.WAV"}},
      {"named in other letters",
       {"Out.Wav>loops/REAL.WAV"},
       "loops/REAL.WAV",
       true,
       {"Out.Wav", "in.wav", "loops"},
       {"REAL.WAV"}},
  };
  TemporaryDirectory plain;
  ASSERT_TRUE(plain.writeFile("in.wav", SOURCE));
  ASSERT_EQ(runTo(plain, "out.wav").exitStatus, 0);
  const std::optional<std::string> loop = plain.readFile("OUT.WAV");
  ASSERT_TRUE(loop.has_value());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("in.wav", SOURCE));
    ASSERT_TRUE(dir.makeDirectory("loops"));
    if (c.targetExists) {
      ASSERT_TRUE(dir.writeFile(c.target, "the earlier file"));
      ASSERT_EQ(::chmod(dir.pathOf(c.target).c_str(), 0640), 0);
    }
    for (const std::string& link : c.links) {
      size_t arrow = link.find('>');
      ASSERT_EQ(
          ::symlink(link.substr(arrow + 1).c_str(), dir.pathOf(link.substr(0, arrow)).c_str()), 0);
    }
    RunResult result = runTo(dir, "out.wav");
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(dir.readFile(c.target), loop);
    for (const std::string& link : c.links) {
      size_t arrow = link.find('>');
      EXPECT_EQ(linkTarget(dir, link.substr(0, arrow)), link.substr(arrow + 1));
    }
    EXPECT_EQ(dir.entries(), c.top);
    EXPECT_EQ(dir.entries("loops"), c.loops);
    struct stat info;
    ASSERT_EQ(::stat(dir.pathOf(c.target).c_str(), &info), 0);
    // A replaced file keeps its permissions (the browser build has none to keep).
    if (c.targetExists && !test_support::programForWasi()) {
      EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
  }
}

}  // namespace
