// Whole runs of the program: a source file in, a loop file out, checked byte for byte against the
// loop computed independently from the program's rules (support/reference_loop.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/reference_loop.h"
#include "support/run_fixtures.h"
#include "support/scratch_space.h"
#include "support/sound_bytes.h"
#include "support/sound_samples.h"

namespace {

using test_support::BANNER;
using test_support::LoopSettings;
using test_support::monoWav;
using test_support::progressLines;
using test_support::RunResult;
using test_support::TemporaryDirectory;

RunResult run(const TemporaryDirectory& dir, std::vector<std::string> arguments,
              const std::string& epoch = "1000") {
  return runProgram(test_support::loopmixIn(dir, std::move(arguments), epoch));
}

TEST(WholeRun, ConsoleOutputOfACompletedRun) {
  TemporaryDirectory dir;
  dir.writeFile("in.wav", monoWav(test_support::noiseSamples(500)));
  RunResult result = run(dir, {"in.wav", "out.wav", "/T=3", "/S=64"});
  EXPECT_EQ(result.output, test_support::completedRunOutput("IN.WAV", 3, "OUT.WAV"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"OUT.WAV", "in.wav"}));
}

TEST(WholeRun, MemoryLinesAtTheirThreePoints) {
  TemporaryDirectory dir;
  dir.writeFile("in.wav", monoWav(test_support::noiseSamples(500)));
  RunResult result = run(dir, {"in.wav", "out.wav", "/T=1000", "/S=64", "/M"});
  EXPECT_EQ(test_support::maskMemoryLines(result.output),
            BANNER + "<memory>\n  Reading IN.WAV\n<memory>\n" +
                "  Creating mix buffer\n<memory>\n" + progressLines(1000) +
                "  Normalizing gain\n  Writing OUT.WAV\n");
  EXPECT_EQ(result.exitStatus, 0);
}

struct LoopCase {
  const char* what;
  uint32_t sourceLength;
  LoopSettings settings;  // asked for by the options; the clock is the run's
};

// The destination of a run is exactly the reference loop. The source's rate, 22050 Hz, travels as
// a period of 28 ticks of 1.6 us, so the loop's rate is 22321 Hz.
TEST(WholeRun, DestinationIsTheReferenceLoop) {
  const uint64_t clockSeconds = 1000;
  const LoopCase cases[] = {
      {"evenly spaced, alternating", 700, {7, 256, false, true}},
      {"evenly spaced, all adding", 700, {4, 300, false, false}},
      {"source shorter than the loop", 50, {9, 1000, false, true}},
      {"a loop of one sample", 40, {2, 1, false, true}},
      {"random offsets", 900, {25, 333, true, true}},
      {"random offsets, all adding", 900, {6, 128, true, false}},
      // Sizes that share factors with 65535: a word / 65535 times the size is often a whole number
      // exactly, which the extended format's rounded product lands just below or on, and the
      // truncation then decides the offset. Every processor must take the same side.
      {"random offsets into 4369 cells", 1000, {300, 4369, true, true}},
      {"random offsets into 196605 cells", 1000, {200, 196605, true, true}},
      // 65534 * 65600 passes 2^32: the even offsets wrap and are no longer evenly spaced.
      {"offsets whose product wraps", 10, {65535, 65600, false, true}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    std::vector<int16_t> source = test_support::noiseSamples(c.sourceLength);
    dir.writeFile("in.wav", monoWav(source));
    LoopSettings settings = c.settings;
    settings.clockSeconds = clockSeconds;
    RunResult result = run(dir, test_support::loopArguments("in.wav", "loop.wav", settings),
                           std::to_string(clockSeconds));
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::optional<std::string> written = dir.readFile("LOOP.WAV");
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(*written ==
                test_support::monoWav(test_support::referenceLoop(source, settings), 22321));
    EXPECT_FALSE(dir.exists("TEMP.TAP"));
  }
}

// A source of more than one section of the threaded reader (64 MiB of data, 1024 blocks), read
// in thousands of reads while the memory grows: a run under a launcher takes them as a native one
// does (node's WASI once crashed there). Its loop is the reference loop.
TEST(WholeRun, SourceOfSeveralReadingSections) {
  TemporaryDirectory dir;
  std::vector<int16_t> source = test_support::noiseSamples(34000000);
  dir.writeFile("in.wav", monoWav(source));
  const LoopSettings settings{2, 64, false, true, 1000};
  RunResult result = run(dir, test_support::loopArguments("in.wav", "loop.wav", settings));
  ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
  EXPECT_TRUE(dir.readFile("LOOP.WAV") ==
              test_support::monoWav(test_support::referenceLoop(source, settings), 22321));
}

TEST(WholeRun, SameClockSameRandomLoop) {
  TemporaryDirectory dir;
  dir.writeFile("in.wav", monoWav(test_support::noiseSamples(2000)));
  ASSERT_EQ(run(dir, {"in.wav", "a.wav", "/S=700"}, "86400").exitStatus, 0);
  ASSERT_EQ(run(dir, {"in.wav", "b.wav", "/S=700"}, "86400").exitStatus, 0);
  // 65536 seconds later the clock's low 16 bits are the same again.
  ASSERT_EQ(run(dir, {"in.wav", "c.wav", "/S=700"}, "151936").exitStatus, 0);
  ASSERT_EQ(run(dir, {"in.wav", "d.wav", "/S=700"}, "86401").exitStatus, 0);
  EXPECT_EQ(dir.readFile("A.WAV"), dir.readFile("B.WAV"));
  EXPECT_EQ(dir.readFile("A.WAV"), dir.readFile("C.WAV"));
  EXPECT_NE(dir.readFile("A.WAV"), dir.readFile("D.WAV"));
}

// A source long enough for every thread to take part, read, folded and transformed with threads and
// without: the same console bytes and the same loop, byte for byte, whatever LOOPMIX_THREADS says.
TEST(WholeRun, ThreadsChangeNothing) {
  TemporaryDirectory dir;
  // 9 million mono samples: more than 8 MiB of data, read with the threads' help, and enough for
  // the default loop's laps to be folded by the threads apart.
  std::vector<int16_t> source = test_support::noiseSamples(9000000);
  dir.writeFile("in.wav", monoWav(source));
  const std::vector<std::vector<std::string>> optionSets = {
      {},                               // by runs, the source folded onto 10240 cells
      {"/T=65535", "/S=300000", "/R"},  // by transform, two primes, the four steps
      {"/T=3000", "/S=65536"},          // a power of two, random offsets
  };
  for (const std::vector<std::string>& options : optionSets) {
    std::string outputs[2];
    std::optional<std::string> loops[2];
    int i = 0;
    for (const char* threads : {"1", "5"}) {
      std::vector<std::string> arguments = {"in.wav", "loop.wav"};
      arguments.insert(arguments.end(), options.begin(), options.end());
      test_support::ProgramRun program = test_support::loopmixIn(dir, arguments, "1000");
      program.environment["LOOPMIX_THREADS"] = threads;
      RunResult result = runProgram(program);
      ASSERT_EQ(result.exitStatus, 0) << result.output;
      outputs[i] = result.output;
      loops[i] = dir.readFile("LOOP.WAV");
      ++i;
    }
    ASSERT_TRUE(loops[0].has_value());
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_TRUE(loops[0] == loops[1]) << options.size() << " options";
  }
}

}  // namespace
