#include "mix/mix_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mix/mix_test_support.h"
#include "mix/pass_layer.h"
#include "platform/console.h"
#include "platform/worker_pool.h"
#include "support/forked_child.h"
#include "support/machine_dispatch.h"
#include "support/scratch_space.h"
#include "support/sound_samples.h"

namespace {

TEST(MixScheduleTest, TheTransformWaitsForTheLastPassOnlyWhenItIsTheCheaperWay) {
  const struct {
    const char* what;
    bool literal;
    uint32_t passes;
    uint32_t sampleCount;
    uint32_t size;
    LayingSchedule schedule;
  } cases[] = {
      {"the reference loop", true, 65535, 44100, 10240, LayingSchedule::PASS_BY_PASS},
      {"many passes on a short loop", false, 65535, 441000, 10240, LayingSchedule::AT_ONCE},
      {"every word on a loop of half the source", false, 65535, 8192, 4096,
       LayingSchedule::AT_ONCE},
      {"one pass is cheaper by runs", false, 1, 441000, 10240, LayingSchedule::BATCHES},
      // Offsets on every cell of a loop as short as the source: the lapped runs cost less than
      // the two digits' transforms.
      {"a loop as short as its source", false, 65535, 1025, 1025, LayingSchedule::BATCHES},
      // A kernel that may reach over 2^26 cells makes a long transform for a short source.
      {"a long loop under a short source", false, 65535, 1000, 1u << 26, LayingSchedule::BATCHES},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseSchedule(c.literal, c.passes, c.sampleCount, c.size), c.schedule) << c.what;
  }
}

struct EngineCase {
  const char* what;
  uint16_t mixTimes;
  uint32_t size;
  uint32_t sampleCount;
  bool randomMixing;
  bool zeroCorrection;
  bool addFirst;
};

// What a child that runs the engine prints: the console's bytes, then the cells, the loop start
// and the flag it returned, so that two runs compare in one string.
std::string mixedInChild(const EngineCase& c, const std::vector<int16_t>& samples, bool literal,
                         uint32_t threads = 1, bool vectorUnits = true) {
  test_support::CapturedChild child = test_support::runCapturingOutput([&] {
    // The pool is made in the child: its threads would not come through the fork.
    platform::WorkerPool pool(threads);
    WaveSample source;
    test_support::setSamples(source, samples);
    MixBuffer buffer(c.size);
    MixSettings settings;
    settings.mixTimes = c.mixTimes;
    settings.randomMixing = c.randomMixing;
    settings.zeroCorrection = c.zeroCorrection;
    settings.addFirst = c.addFirst;
    settings.literalPasses = literal;
    settings.machine = platform::Machine{&pool, test_support::vectorUnitsOf(vectorUnits)};
    bool addNext = mixSource(settings, source, buffer);
    platform::print("|cells ");
    for (uint32_t i = 0; i < buffer.size; ++i) {
      platform::printNumber(static_cast<uint32_t>(buffer.cells[i]));
      platform::print(" ");
    }
    platform::print("|loop start ");
    platform::printNumber(buffer.loopStart);
    platform::print(addNext ? "|adds next" : "|subtracts next");
    platform::flushConsole();
    return 0;
  });
  EXPECT_EQ(test_support::exitCode(child.status), 0) << c.what;
  return child.output;
}

// The fast mix prints the same console bytes as the literal passes and leaves the same loop, on
// every way it lays the passes in.
TEST(MixEngineTest, AgreesWithTheLiteralPassesOnTheConsoleAndEveryCell) {
  const EngineCase cases[] = {
      {"one pass", 1, 10, 25, true, true, true},
      {"three passes, all adding", 3, 10, 25, true, false, true},
      {"first pass subtracting", 5, 64, 300, true, true, false},
      {"laid in at once by transform", 2000, 10240, 30000, true, true, true},
      {"a transform of the four steps, long enough to share", 3000, 44100, 100000, false, true,
       true},
      {"many random passes", 20000, 1000, 1500, true, true, false},
      // Laid in at once, random passes are counted by their word where the loop is longer than
      // 32768 cells (from 16384 passes on); words share a start where the loop is shorter than
      // them.
      {"random passes counted by word", 16384, 40000, 8192, true, true, false},
      // On a shorter loop their starts are summed by cell: every word of the generator, many a
      // cell.
      {"every word of the generator, summed by cell", 65535, 4096, 8192, true, true, true},
      // Laid in at once on a loop of at most twice as many cells: the passes summed cell by cell,
      // evenly spaced, random ones too few to count by word, and all adding (nothing cancels).
      {"evenly spaced passes summed by cell", 20000, 4096, 8192, false, true, true},
      {"random passes summed by cell", 9000, 4096, 8192, true, true, false},
      {"adding passes summed by cell", 5000, 9000, 12000, false, false, true},
      // Cheaper by runs, batch after batch.
      {"batches of runs", 65535, 1025, 1025, false, true, true},
  };
  test_support::ScopedEnvironment clock("SOURCE_DATE_EPOCH", std::string("4242"));
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(c.size + c.mixTimes);
    std::vector<int16_t> samples = mix_test::randomSamples(random, c.sampleCount, 32768);
    std::string literal = mixedInChild(c, samples, true);
    std::string fast = mixedInChild(c, samples, false);
    ASSERT_EQ(fast, literal);
    // The same with the portable kernels, and shared out over threads.
    EXPECT_EQ(mixedInChild(c, samples, false, 1, false), literal);
    EXPECT_EQ(mixedInChild(c, samples, false, 3, true), literal);
    bool addsNext = c.addFirst != (c.zeroCorrection && c.mixTimes % 2 == 1);
    EXPECT_NE(fast.find(addsNext ? "|adds next" : "|subtracts next"), std::string::npos);
    // The percentages begin the console bytes; each is printed once, in order.
    std::string progress = "  Working 100% < Press ESC to cancel >\r\n  Normalizing gain\n|cells ";
    EXPECT_NE(fast.find(progress), std::string::npos);
  }
}

}  // namespace
