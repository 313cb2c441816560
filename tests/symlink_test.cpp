// Symbolic links where the program writes. A TEMP.TAP planted as a link is never written through,
// wherever it points and in whatever case its name is; a destination that is a link is followed,
// and the file it leads to is replaced whole in its own directory while the link stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/temporary_directory.h"

namespace {

using test_support::kRunBanner;
using test_support::ProgramRun;
using test_support::progressLines;
using test_support::replacementFiles;
using test_support::RunResult;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

const std::string kEarlier = "the earlier file";

RunResult runIn(const TemporaryDirectory& dir, const std::string& destination) {
  ProgramRun run;
  run.arguments = {"in.wav", destination, "/T=3", "/S=64"};
  run.workingDirectory = dir.path();
  run.environment["SOURCE_DATE_EPOCH"] = "1000";
  return runProgram(run);
}

std::optional<std::string> linkTarget(const TemporaryDirectory& dir, const std::string& name) {
  char target[4096];
  ssize_t length = ::readlink(dir.pathOf(name).c_str(), target, sizeof(target));
  if (length < 0) return std::nullopt;
  return std::string(target, static_cast<size_t>(length));
}

TEST(SymbolicLinks, TemporaryFileLinkIsNotWrittenThrough) {
  struct Case {
    const char* what;
    const char* link;    // its name in the working directory
    const char* target;  // relative to the working directory
    bool targetExists;
  };
  const Case cases[] = {
      {"to a file", "TEMP.TAP", "keep/precious", true},
      {"to nothing yet", "TEMP.TAP", "keep/new", false},
      {"named in other letters", "temp.tap", "keep/precious", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("in.wav", test_support::sourceWav(500)));
    ASSERT_TRUE(dir.makeDirectory("keep"));
    if (c.targetExists) {
      ASSERT_TRUE(dir.writeFile(c.target, kEarlier));
    }
    ASSERT_EQ(::symlink(c.target, dir.pathOf(c.link).c_str()), 0);
    RunResult result = runIn(dir, "out.wav");
    EXPECT_EQ(result.output, kRunBanner + "  Reading IN.WAV\n" + progressLines(3) +
                                 "  Normalizing gain\nUnable to open temporary file");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(linkTarget(dir, c.link), c.target);
    Names top = {"in.wav", "keep", c.link};
    std::sort(top.begin(), top.end());
    EXPECT_EQ(dir.entries(), top);
    EXPECT_EQ(dir.entries("keep"), c.targetExists ? Names{"precious"} : Names{});
    if (c.targetExists) {
      EXPECT_EQ(dir.readFile(c.target), kEarlier);
    }
  }
}

TEST(SymbolicLinks, DestinationLinkIsFollowed) {
  struct Case {
    const char* what;
    Names links;  // "NAME>TARGET", made in this order
    const char* typed;
    const char* target;  // the file that the links lead to, relative to the working directory
    bool targetExists;
    Names top;    // the working directory afterwards
    Names loops;  // its subdirectory loops afterwards
  };
  const Case cases[] = {
      {"to a file",
       {"OUT.WAV>loops/REAL.WAV"},
       "out.wav",
       "loops/REAL.WAV",
       true,
       {"OUT.WAV", "in.wav", "loops"},
       {"REAL.WAV"}},
      {"to nothing yet",
       {"OUT.WAV>loops/NEW.WAV"},
       "out.wav",
       "loops/NEW.WAV",
       false,
       {"OUT.WAV", "in.wav", "loops"},
       {"NEW.WAV"}},
      {"through another link",
       {"MID>loops/REAL.WAV", "OUT.WAV>MID"},
       "out.wav",
       "loops/REAL.WAV",
       true,
       {"MID", "OUT.WAV", "in.wav", "loops"},
       {"REAL.WAV"}},
      {"named in other letters",
       {"Out.Wav>loops/REAL.WAV"},
       "out.wav",
       "loops/REAL.WAV",
       true,
       {"Out.Wav", "in.wav", "loops"},
       {"REAL.WAV"}},
  };
  TemporaryDirectory plain;
  ASSERT_TRUE(plain.writeFile("in.wav", test_support::sourceWav(500)));
  ASSERT_EQ(runIn(plain, "out.wav").exitStatus, 0);
  const std::optional<std::string> loop = plain.readFile("OUT.WAV");
  ASSERT_TRUE(loop.has_value());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("in.wav", test_support::sourceWav(500)));
    ASSERT_TRUE(dir.makeDirectory("loops"));
    if (c.targetExists) {
      ASSERT_TRUE(dir.writeFile(c.target, kEarlier));
      ASSERT_EQ(::chmod(dir.pathOf(c.target).c_str(), 0640), 0);
    }
    for (const std::string& link : c.links) {
      size_t arrow = link.find('>');
      ASSERT_EQ(
          ::symlink(link.substr(arrow + 1).c_str(), dir.pathOf(link.substr(0, arrow)).c_str()), 0);
    }
    RunResult result = runIn(dir, c.typed);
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
    // A replaced file keeps its permissions; a new one gets those of any new file.
    if (c.targetExists) {
      EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
  }
}

}  // namespace
