#include "mix/apply_mix_plan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "convolve/circular_convolution.h"
#include "mix/mix_test_support.h"
#include "platform/worker_pool.h"
#include "support/machine_dispatch.h"
#include "support/sound_samples.h"

namespace {

// One pass of a mix as the stage would run it.
struct TestPass {
  uint32_t offset;
  bool add;
};

// The reference: the literal passes, in order.
inline void mixLiterally(MixBuffer& buffer, const WaveSample& source,
                         const std::vector<TestPass>& passes) {
  for (const TestPass& pass : passes) {
    buffer.position = pass.offset;
    if (pass.add) {
      buffer.addPass(source);
    } else {
      buffer.subtractPass(source);
    }
  }
}

enum class Offsets { RANDOM, SPACED, ONE };
enum class Signs { ADD, ALTERNATE, RANDOM };

struct MixCase {
  const char* what;
  uint32_t size;
  uint32_t sampleCount;
  int16_t constant;  // every sample this value; 0: random full-range samples
  uint32_t passCount;
  Offsets offsets;
  Signs signs;
  bool filledCells;  // start from random cells instead of zeros
  int digits;        // digits the shape takes for the merged passes; 0: the transform is refused
  int digitsUsed;    // digits the transform works with, once it has seen the values
};

const MixCase CASES[] = {
    {"size 1", 1, 5, 0, 3, Offsets::RANDOM, Signs::ALTERNATE, false, 1, 1},
    {"one offset many times over", 1, 50, 0, 7, Offsets::RANDOM, Signs::ADD, true, 1, 1},
    {"prime size, shorter source", 7, 3, 0, 20, Offsets::RANDOM, Signs::RANDOM, true, 1, 1},
    {"prime size, longer source", 7, 100, 0, 50, Offsets::RANDOM, Signs::ALTERNATE, false, 1, 1},
    {"power of two, source as long", 8, 8, 0, 30, Offsets::RANDOM, Signs::RANDOM, true, 1, 1},
    {"power of two, shorter source", 8, 3, 0, 30, Offsets::SPACED, Signs::ADD, false, 1, 1},
    {"power of two, longer source", 4096, 20000, 0, 100, Offsets::RANDOM, Signs::ALTERNATE, true, 1,
     1},
    {"spaced offsets", 1024, 5000, 0, 40, Offsets::SPACED, Signs::ALTERNATE, false, 1, 1},
    {"prime size 997", 997, 300, 0, 200, Offsets::RANDOM, Signs::RANDOM, false, 1, 1},
    {"prime size 1009, many laps", 1009, 10000, 0, 300, Offsets::RANDOM, Signs::ALTERNATE, true, 1,
     1},
    // The shape takes two digits, but the fold's squares show that one holds every sum.
    {"few cells, many passes on each", 5, 2000, 0, 500, Offsets::RANDOM, Signs::ADD, false, 2, 1},
    // Sums far past 2^32 that wrap: the exact integers need two digits.
    {"wrapping sums, all added", 3, 20000, -32768, 100, Offsets::RANDOM, Signs::ADD, true, 2, 2},
    {"two digits over a thousand cells", 1000, 3000, 32767, 20000, Offsets::RANDOM, Signs::ADD,
     true, 2, 2},
    {"merged signs cancel down to one digit", 1000, 3000, 32767, 20000, Offsets::RANDOM,
     Signs::RANDOM, false, 1, 1},
    {"loop far longer than the source", 100000, 100, 0, 64, Offsets::RANDOM, Signs::ALTERNATE,
     false, 1, 1},
    // A source of at least half the loop is widened to a whole lap for the runs; one sample
    // fewer and it is laid in as it is.
    {"source half the loop", 3001, 1501, 0, 200, Offsets::RANDOM, Signs::RANDOM, true, 1, 1},
    {"source just short of half the loop", 3001, 1500, 0, 200, Offsets::RANDOM, Signs::RANDOM, true,
     1, 1},
    // Sums far past one prime's range, in two digits: with the offsets at random, the whole
    // circle's length of kernel in transforms of a few blocks' length.
    {"heavy sums over the whole circle", 1025, 1025, 32767, 40000, Offsets::RANDOM, Signs::ADD,
     false, 2, 2},
    {"no samples", 10, 0, 0, 5, Offsets::RANDOM, Signs::ALTERNATE, true, 0, 0},
    // Every cell's sum is 30720 * -32768 = -(p - 1) / 2, the far end of what one digit holds; one
    // pass more and the shape takes two.
    {"one digit at its very limit", 1000, 1000, -32768, 30720, Offsets::ONE, Signs::ADD, false, 1,
     1},
    {"two digits one pass past it", 1000, 1000, -32768, 30721, Offsets::ONE, Signs::ADD, false, 2,
     2},
    // Transforms long enough for the four steps (2^13 places and more), and to be shared out.
    // The places that no sample reaches lie in pieces of their own.
    {"two digits, four steps, a source far shorter than the loop", 40000, 3000, 32767, 31000,
     Offsets::ONE, Signs::ADD, true, 2, 2},
    {"one digit, four steps, many laps", 20000, 50000, 0, 300, Offsets::RANDOM, Signs::ALTERNATE,
     true, 1, 1},
    {"a power of two, four steps", 16384, 40000, 0, 200, Offsets::SPACED, Signs::RANDOM, false, 1,
     1},
    // A short loop under a source of millions of samples: with threads its laps are folded by
    // each thread apart.
    {"thousands of laps", 2000, 9000000, 0, 3, Offsets::RANDOM, Signs::ALTERNATE, true, 1, 1},
    {"one digit after all, four steps", 9600, 40000, 0, 7000, Offsets::RANDOM, Signs::ADD, true, 2,
     1},
};

std::vector<TestPass> passesFor(const MixCase& c, std::mt19937& random) {
  std::vector<TestPass> passes;
  for (uint32_t pass = 1; pass <= c.passCount; ++pass) {
    uint32_t offset = 0;
    if (c.offsets == Offsets::RANDOM) offset = static_cast<uint32_t>(random() % c.size);
    if (c.offsets == Offsets::SPACED) {
      offset = static_cast<uint32_t>(uint64_t{pass - 1} * c.size / c.passCount);
    }
    if (c.offsets == Offsets::ONE) offset = c.size / 3;
    bool add =
        c.signs == Signs::ADD || (c.signs == Signs::ALTERNATE ? pass % 2 == 1 : random() % 2 == 0);
    passes.push_back(TestPass{offset, add});
  }
  return passes;
}

std::vector<int32_t> startingCells(const MixCase& c, std::mt19937& random) {
  std::vector<int32_t> cells(c.size, 0);
  if (c.filledCells) {
    for (int32_t& cell : cells) cell = static_cast<int32_t>(random());
    cells[0] = 2147483647;  // one step from wrapping either way
    if (c.size > 1) cells[1] = -2147483647 - 1;
  }
  return cells;
}

// Every way of laying a plan in gives the cells and the position of the literal passes.
TEST(ApplyMixPlanTest, AgreesWithTheLiteralPassesOnEveryCell) {
  for (const MixCase& c : CASES) {
    std::mt19937 random(c.size * 7919u + c.passCount);
    WaveSample source;
    if (c.constant != 0) {
      test_support::setSamples(source, std::vector<int16_t>(c.sampleCount, c.constant));
    } else {
      test_support::setSamples(source, mix_test::randomSamples(random, c.sampleCount, 32768));
    }
    std::vector<TestPass> passes = passesFor(c, random);
    std::vector<int32_t> start = startingCells(c, random);

    MixBuffer literal(c.size);
    mix_test::setCells(literal, start);
    mixLiterally(literal, source, passes);

    for (const test_support::Dispatch& d : test_support::DISPATCHES) {
      test_support::DispatchedMachine dispatched(d);
      for (AddMethod method : {AddMethod::CHEAPEST, AddMethod::RUNS, AddMethod::CONVOLUTION}) {
        MixBuffer fast(c.size);
        mix_test::setCells(fast, start);
        MixPlan plan(c.passCount);
        for (const TestPass& pass : passes) {
          if (pass.add) {
            plan.recordAdd(pass.offset);
          } else {
            plan.recordSubtract(pass.offset);
          }
        }
        AdditionDone done = applyMixPlan(plan, source, fast, dispatched.machine, method);
        ASSERT_EQ(mix_test::cellsOf(fast), mix_test::cellsOf(literal))
            << c.what << ", method " << static_cast<int>(method) << ", " << d.what;
        EXPECT_EQ(fast.position, literal.position) << c.what;

        // The plan is merged now; check that the transform really was (or was not) usable, and
        // that asked for, it worked with the digits the values allow.
        ConvolutionShape shape =
            convolutionShape(kernelExtent(plan.entries(), plan.entryCount(), c.size), c.sampleCount,
                             c.size, platform::Machine{});
        EXPECT_EQ(shape.possible ? shape.digits : 0, c.digits) << c.what;
        if (method == AddMethod::CONVOLUTION) {
          EXPECT_EQ(done.method, c.digitsUsed == 0 ? AddMethod::RUNS : AddMethod::CONVOLUTION)
              << c.what;
          EXPECT_EQ(done.digits, c.digitsUsed) << c.what;
        }
        if (method == AddMethod::RUNS) {
          EXPECT_EQ(done.method, AddMethod::RUNS) << c.what;
        }
      }
    }
  }
}

// Keeps every report of a computation's progress.
class ProgressRecord final : public Checkpoint {
 public:
  void reached(uint64_t done, uint64_t total) override { reports.emplace_back(done, total); }
  std::vector<std::pair<uint64_t, uint64_t>> reports;
};

// A plan laid in at once can take long; the mix shows its progress and polls the keyboard at the
// checkpoints. Both ways reach them along the work, with the share done growing to the whole, and
// give the same cells as without them.
TEST(ApplyMixPlanTest, LongWorkReportsItsProgressToTheEnd) {
  const uint32_t size = 8192;
  std::mt19937 random(17);
  WaveSample source;
  test_support::setSamples(source, mix_test::randomSamples(random, size, 32768));
  // Thousands of offsets of 8192 cells each: many sections of work by runs.
  std::vector<TestPass> passes;
  for (int pass = 0; pass < 20000; ++pass) {
    passes.push_back(TestPass{static_cast<uint32_t>(random() % size), pass % 2 == 0});
  }
  platform::WorkerPool pool(4);
  const platform::Machine machine{&pool, platform::VectorUnits::ofProcessor()};
  for (AddMethod method : {AddMethod::RUNS, AddMethod::CONVOLUTION}) {
    SCOPED_TRACE(static_cast<int>(method));
    std::vector<int32_t> cells[2];
    ProgressRecord record;
    for (Checkpoint* checkpoint :
         {static_cast<Checkpoint*>(nullptr), static_cast<Checkpoint*>(&record)}) {
      MixBuffer buffer(size);
      MixPlan plan(static_cast<uint32_t>(passes.size()));
      for (const TestPass& pass : passes) {
        if (pass.add) {
          plan.recordAdd(pass.offset);
        } else {
          plan.recordSubtract(pass.offset);
        }
      }
      applyMixPlan(plan, source, buffer, machine, method, checkpoint);
      cells[checkpoint == nullptr ? 0 : 1] = mix_test::cellsOf(buffer);
    }
    ASSERT_GE(record.reports.size(), 3u);
    uint64_t total = record.reports.front().second;
    uint64_t previous = 0;
    for (const auto& [done, reportTotal] : record.reports) {
      EXPECT_EQ(reportTotal, total);
      EXPECT_GE(done, previous);
      EXPECT_LE(done, total);
      previous = done;
    }
    EXPECT_EQ(record.reports.back().first, total);
    EXPECT_EQ(cells[0], cells[1]);
  }
}

TEST(ApplyMixPlanTest, AnEmptyPlanLeavesTheBufferAlone) {
  MixBuffer buffer(4);
  mix_test::setCells(buffer, {1, 2, 3, 4});
  buffer.position = 3;
  WaveSample source;
  test_support::setSamples(source, {5, 6});
  MixPlan plan(10);
  applyMixPlan(plan, source, buffer);
  EXPECT_EQ(mix_test::cellsOf(buffer), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(buffer.position, 3u);
}

// Passes that cancel leave the cells, but the position is still where the last one ended.
TEST(ApplyMixPlanTest, CancellingPassesMoveOnlyThePosition) {
  MixBuffer buffer(4);
  mix_test::setCells(buffer, {1, 2, 3, 4});
  WaveSample source;
  test_support::setSamples(source, {5, 6, 7});
  MixPlan plan(2);
  plan.recordAdd(2);
  plan.recordSubtract(2);
  applyMixPlan(plan, source, buffer);
  EXPECT_EQ(mix_test::cellsOf(buffer), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(buffer.position, 1u);  // 2 + 3 samples, around a buffer of 4
}

}  // namespace
