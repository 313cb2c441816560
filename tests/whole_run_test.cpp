// Whole runs of the program: a source file in, a loop file out, checked byte for byte against the
// loop computed independently from the program's rules (support/reference_loop.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/reference_loop.h"
#include "support/sound_fixtures.h"
#include "support/temporary_directory.h"

namespace {

using test_support::Bytes;
using test_support::LoopSettings;
using test_support::ProgramRun;
using test_support::RunResult;
using test_support::TemporaryDirectory;

const std::string kBanner =
    "LOOPMIX Average sound generator v1.2\n"
    "Loop workshop, 07-01-1995\n";

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes le16s(const std::vector<int16_t>& samples) {
  Bytes bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return bytes;
}

// A mono 16-bit WAV source.
std::string monoWav(const std::vector<int16_t>& samples, uint32_t rate = 22050) {
  return text(test_support::wavFile(
      {test_support::fmtChunk(1, 1, rate, 16), test_support::chunk("data", le16s(samples))}));
}

// A source with some of everything: both signs, large and small values, no obvious period.
std::vector<int16_t> testSource(uint32_t count) {
  std::vector<int16_t> samples;
  uint32_t state = 12345;
  for (uint32_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    samples.push_back(static_cast<int16_t>(state >> 16));
  }
  return samples;
}

// The progress lines of a run of passes, each overwriting the one before.
std::string progressLines(uint32_t passes) {
  std::string lines;
  uint32_t previous = UINT32_MAX;
  for (uint32_t pass = 1; pass <= passes; ++pass) {
    uint32_t percentage = pass * 100 / passes;
    if (percentage == previous) continue;
    previous = percentage;
    lines += "  Working " + std::to_string(percentage) + "% < Press ESC to cancel >\r";
  }
  return lines + "\n";
}

RunResult run(const TemporaryDirectory& dir, std::vector<std::string> arguments,
              std::string epoch = "1000") {
  ProgramRun program;
  program.arguments = std::move(arguments);
  program.workingDirectory = dir.path();
  program.environment["SOURCE_DATE_EPOCH"] = epoch;
  return runProgram(program);
}

TEST(WholeRun, ConsoleOutputOfACompletedRun) {
  TemporaryDirectory dir;
  dir.writeFile("in.wav", monoWav(testSource(500)));
  RunResult result = run(dir, {"in.wav", "out.wav", "/T=3", "/S=64"});
  EXPECT_EQ(result.output, kBanner + "  Reading IN.WAV\n" + progressLines(3) +
                               "  Normalizing gain\n  Writing OUT.WAV\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"OUT.WAV", "in.wav"}));
}

TEST(WholeRun, MemoryLinesAtTheirThreePoints) {
  TemporaryDirectory dir;
  dir.writeFile("in.wav", monoWav(testSource(500)));
  RunResult result = run(dir, {"in.wav", "out.wav", "/T=1000", "/S=64", "/M"});
  // Each memory line is "  ** " + kilobytes + "Kbytes available **\n"; the number varies.
  std::string shape = result.output;
  std::string normalized;
  for (size_t i = 0; i < shape.size();) {
    if (shape.compare(i, 5, "  ** ") == 0) {
      size_t end = shape.find("Kbytes available **\n", i);
      ASSERT_NE(end, std::string::npos);
      std::string number = shape.substr(i + 5, end - i - 5);
      EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
      EXPECT_FALSE(number.empty());
      normalized += "<memory>\n";
      i = end + 20;
    } else {
      normalized += shape[i++];
    }
  }
  EXPECT_EQ(normalized, kBanner + "<memory>\n  Reading IN.WAV\n<memory>\n" +
                            "  Creating mix buffer\n<memory>\n" + progressLines(1000) +
                            "  Normalizing gain\n  Writing OUT.WAV\n");
  EXPECT_EQ(result.exitStatus, 0);
}

struct LoopCase {
  const char* what;
  uint32_t sourceLength;
  std::vector<std::string> options;
  LoopSettings settings;
};

// The destination of a run is exactly the reference loop. The source's rate, 22050 Hz, travels as
// a period of 28 ticks of 1.6 us, so the loop's rate is 22321 Hz.
TEST(WholeRun, DestinationIsTheReferenceLoop) {
  const LoopCase cases[] = {
      {"evenly spaced, alternating", 700, {"/R", "/T=7", "/S=256"}, {7, 256, false, true, 0}},
      {"evenly spaced, all adding", 700, {"/R", "/Z", "/T=4", "/S=300"}, {4, 300, false, false, 0}},
      {"source shorter than the loop", 50, {"/R", "/T=9", "/S=1000"}, {9, 1000, false, true, 0}},
      {"a loop of one sample", 40, {"/R", "/T=2", "/S=1"}, {2, 1, false, true, 0}},
      {"random offsets", 900, {"/T=25", "/S=333"}, {25, 333, true, true, 1000}},
      {"random offsets, all adding", 900, {"/T=6", "/Z", "/S=128"}, {6, 128, true, false, 1000}},
      // 65534 * 65600 passes 2^32: the even offsets wrap and are no longer evenly spaced.
      {"offsets whose product wraps",
       10,
       {"/R", "/T=65535", "/S=65600"},
       {65535, 65600, false, true, 0}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    std::vector<int16_t> source = testSource(c.sourceLength);
    dir.writeFile("in.wav", monoWav(source));
    std::vector<std::string> arguments = {"in.wav", "loop.wav"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    RunResult result = run(dir, arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::optional<std::string> written = dir.readFile("LOOP.WAV");
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(*written ==
                test_support::referenceWav(test_support::referenceLoop(source, c.settings), 22321));
    EXPECT_FALSE(dir.exists("TEMP.TAP"));
  }
}

TEST(WholeRun, SameClockSameRandomLoop) {
  TemporaryDirectory dir;
  dir.writeFile("in.wav", monoWav(testSource(2000)));
  ASSERT_EQ(run(dir, {"in.wav", "a.wav", "/S=700"}, "86400").exitStatus, 0);
  ASSERT_EQ(run(dir, {"in.wav", "b.wav", "/S=700"}, "86400").exitStatus, 0);
  // 65536 seconds later the clock's low 16 bits are the same again.
  ASSERT_EQ(run(dir, {"in.wav", "c.wav", "/S=700"}, "151936").exitStatus, 0);
  ASSERT_EQ(run(dir, {"in.wav", "d.wav", "/S=700"}, "86401").exitStatus, 0);
  EXPECT_EQ(dir.readFile("A.WAV"), dir.readFile("B.WAV"));
  EXPECT_EQ(dir.readFile("A.WAV"), dir.readFile("C.WAV"));
  EXPECT_NE(dir.readFile("A.WAV"), dir.readFile("D.WAV"));
}

}  // namespace
