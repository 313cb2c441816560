// The command line as a user meets it: the program run as a process, its output compared byte for
// byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"

namespace {

using test_support::BANNER;
using test_support::loopmixIn;
using test_support::RunResult;
using test_support::TemporaryDirectory;

const std::string& SYNTAX = test_support::SYNTAX_TEXT;

struct SyntaxCase {
  const char* comment;
  std::vector<std::string> arguments;
};

void expectSyntaxText(const std::vector<SyntaxCase>& cases) {
  TemporaryDirectory dir;
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(c.comment);
    RunResult result = runProgram(loopmixIn(dir, c.arguments));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, BANNER + SYNTAX);
    EXPECT_EQ(result.errors, "");
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});  // a syntax error leaves nothing behind
}

TEST(CommandLineEndToEnd, SyntaxErrorsPrintTheSyntaxText) {
  expectSyntaxText({
      {"no arguments", {}},
      {"one argument", {"in.wav"}},
      {"unknown option", {"in", "out", "/X"}},
      {"lone slash", {"in", "out", "/"}},
      {"no = after T", {"in", "out", "/T5"}},
      {"no = after S", {"in", "out", "/S5"}},
      {"zero mix times", {"in", "out", "/T=0"}},
      {"zero size", {"in", "out", "/S=0"}},
      {"mix times beyond 65535", {"in", "out", "/T=65536"}},
      {"size beyond 1073741823", {"in", "out", "/S=1073741824"}},
      {"size far beyond 32 bits", {"in", "out", "/S=4294977536"}},
      {"negative number", {"in", "out", "/T=-1"}},
      {"negative size", {"in", "out", "/S=-10240"}},
      {"third argument without slash", {"a", "b", "c"}},
      {"empty option", {"in", "out", ""}},
      {"an error among good options", {"in", "out", "/M", "/Q", "/R"}},
      {"a letter that is no option, beside /L and /W", {"in", "out", "/L", "/K", "/W"}},
      {"an error among repeats of /L", {"in", "out", "/loop", "/l", "/Y"}},
      {"a good option after a bad one", {"in", "out", "/T=0", "/T=5"}},
  });
}

// A String holds 65534 characters; a Windows command line holds 32767 in all, so arguments this
// long never reach a Windows program.
TEST(CommandLineEndToEnd, ArgumentsLongerThanAStringHolds) {
  SKIP_UNLESS_POSIX_PROGRAM(
      "arguments longer than the 32767 characters of a whole Windows command line");
  expectSyntaxText({
      {"source longer than a String holds", {std::string(65535, 'a'), "out"}},
      {"option longer than a String holds", {"in", "out", "/M" + std::string(65533, 'x')}},
      {"name that the extension rule makes too long", {"in", std::string(65531, 'b')}},
  });
}

// A syntax error ends the program before any file is touched, TEMP.TAP included.
TEST(CommandLineEndToEnd, SyntaxErrorLeavesTemporaryFile) {
  TemporaryDirectory dir;
  dir.writeFile("TEMP.TAP", "TAPE");
  RunResult result = runProgram(loopmixIn(dir, {"in", "out", "/X"}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(dir.readFile("TEMP.TAP"), "TAPE");
}

// A good command line goes on to the run, which ends by deleting the intermediate file (found
// without regard to case, like every file the program names).
TEST(CommandLineEndToEnd, GoodLineGoesOnToTheRun) {
  TemporaryDirectory dir;
  dir.writeFile("temp.tap", "TAPE");
  dir.writeFile("in.wav", test_support::monoWav({1, -2, 3, -4}, 8000));
  RunResult result =
      runProgram(loopmixIn(dir, {"in.wav", "out.wav", "/t=50", "/S=X", "/T=", "/MEMORY", "/m"}));
  EXPECT_EQ(result.output.substr(0, BANNER.size()), BANNER);
  EXPECT_EQ(result.output.find("Syntax:"), std::string::npos);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(dir.exists("temp.tap"));
}

}  // namespace
