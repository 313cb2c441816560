// TEMP.TAP is the run's own: a TEMP.TAP that is another name of a file elsewhere (a hard link) is
// taken off that file and made anew, so that the file keeps its bytes and the run makes its loop.
// (A TEMP.TAP that is a symbolic link is refused: stage_failure_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::RunResult;
using test_support::TemporaryDirectory;
using Names = std::vector<std::string>;

const std::string SOURCE = test_support::monoWav(test_support::noiseSamples(500));
const std::vector<std::string> ARGUMENTS = {"in.wav", "out.wav", "/R", "/T=2", "/S=64"};

// The program under wine sees the links that the test makes here as its own system's.
TEST(IntermediateFile, AnotherNameOfAFileIsMadeAnew) {
  TemporaryDirectory plain;
  ASSERT_TRUE(plain.writeFile("in.wav", SOURCE));
  RunResult alone = runProgram(test_support::loopmixIn(plain, ARGUMENTS));
  ASSERT_EQ(alone.exitStatus, 0) << alone.output;
  const std::optional<std::string> loop = plain.readFile("OUT.WAV");
  ASSERT_TRUE(loop.has_value());

  for (const char* name : {"TEMP.TAP", "temp.tap"}) {
    SCOPED_TRACE(name);
    TemporaryDirectory dir;
    ASSERT_TRUE(dir.writeFile("in.wav", SOURCE));
    ASSERT_TRUE(dir.writeFile("keep/PRECIOUS", "keep me"));
    std::error_code error;
    std::filesystem::create_hard_link(dir.pathOf("keep/PRECIOUS"), dir.pathOf(name), error);
    ASSERT_FALSE(error) << error.message();
    RunResult result = runProgram(test_support::loopmixIn(dir, ARGUMENTS));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, alone.output);
    EXPECT_EQ(dir.readFile("OUT.WAV"), loop);
    EXPECT_EQ(dir.readFile("keep/PRECIOUS"), "keep me");
    EXPECT_EQ(dir.entries(), (Names{"OUT.WAV", "in.wav", "keep"}));
    EXPECT_EQ(dir.entries("keep"), Names{"PRECIOUS"});
  }
}

}  // namespace
