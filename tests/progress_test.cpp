// The progress line tells the truth: a mix whose passes are laid in by one long transform shows
// its percentages as that work is done, not all at once before it, and the bytes are those of the
// pass-by-pass loop, each percentage once and in order.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "support/program_run.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Progress, PercentagesComeAsTheTransformWorks) {
  test_support::TemporaryDirectory dir;
  // 65535 passes of two million samples into four million cells: recorded in a moment, then a
  // second or more of transform on a fast machine.
  ASSERT_TRUE(
      dir.writeFile("long.wav", test_support::monoWav(test_support::noiseSamples(2000000))));
  test_support::PipeRun run(
      test_support::loopmixIn(dir, {"long.wav", "out.wav", "/T=65535", "/S=4000000"}));
  ASSERT_TRUE(run.started());

  // When each line of the console was first seen, by its text.
  std::map<std::string, Clock::time_point> seen;
  size_t scanned = 0;
  auto note = [&] {
    const std::string& output = run.output();
    for (size_t end; (end = output.find_first_of("\r\n", scanned)) != std::string::npos;) {
      seen.emplace(output.substr(scanned, end - scanned), Clock::now());
      scanned = end + 1;
    }
    return output.find("  Normalizing gain\n") != std::string::npos;
  };
  ASSERT_TRUE(run.waitUntil(note)) << run.output();
  test_support::RunResult result = run.wait();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, test_support::completedRunOutput("LONG.WAV", 65535, "OUT.WAV"));

  const std::string SUFFIX = "% < Press ESC to cancel >";
  ASSERT_TRUE(seen.count("  Working 0" + SUFFIX) && seen.count("  Working 50" + SUFFIX) &&
              seen.count("  Working 100" + SUFFIX) && seen.count("  Normalizing gain"));
  Clock::time_point first = seen["  Working 0" + SUFFIX];
  Clock::time_point half = seen["  Working 50" + SUFFIX];
  Clock::time_point last = seen["  Working 100" + SUFFIX];
  Clock::time_point normalizing = seen["  Normalizing gain"];
  // Shares of the mix's own time, so that a slow or busy machine changes nothing: the transform
  // is most of it, and its percentages spread over it, the half way line in its middle part.
  auto share = [&](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a) /
           std::chrono::duration<double>(normalizing - first);
  };
  EXPECT_GT(share(first, last), 0.5) << "the percentages came before the work was done";
  EXPECT_GT(share(first, half), 0.15);
  EXPECT_GT(share(half, last), 0.15);
}

}  // namespace
