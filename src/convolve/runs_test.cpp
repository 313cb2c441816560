#include "convolve/runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "convolve/adder_test_support.h"
#include "support/machine_dispatch.h"

namespace {

// Jobs of random offsets, weights of every kind (adder_test::WRAPPING_WEIGHTS) and full-range
// samples; each row names the way of runs.cpp that it takes.
struct RunsCase {
  const char* what;
  uint32_t size;
  uint32_t sampleCount;
  uint32_t entryCount;
  bool rising = false;  // the offsets in rising order, as a merged plan holds them
};

const RunsCase CASES[] = {
    {"no entries", 100, 50, 0},
    {"no samples", 100, 0, 5},
    {"size 1, one entry: the source walked around it", 1, 40, 1},
    {"size 1, many entries: folded onto one cell", 1, 40, 6},
    // A longer source is folded only for more than one entry.
    {"a longer source under one entry: walked around, lap after lap", 1000, 3500, 1},
    {"a longer source under many entries: folded, a partial last lap", 997, 5000, 40},
    // Two pieces of the cells, and on one thread two groups of entries.
    {"folded over two pieces, in groups of entries", 9000, 20000, 600},
    // With threads the loop has fewer pieces than threads and the source is long enough to pay
    // for each thread's fold: the laps are shared out (on one thread, folded piece by piece).
    {"a short loop under millions of samples: the laps folded by each thread", 2000, 8500007, 3},
    // At least half the loop under four entries or more is widened to a lap.
    {"a source as long as the loop: widened", 1000, 1000, 5},
    {"a source of half the loop: widened with zeros", 3001, 1501, 200},
    {"widened over two pieces, shared out", 12000, 9000, 300},
    {"three entries over more than half the loop: the pieces, not widened", 3001, 2000, 3},
    // From a quarter of the loop on the source is laid in piece by piece.
    {"just short of half the loop: the pieces", 3001, 1500, 200},
    {"the pieces shared out, offsets wrapping around", 30000, 10000, 100},
    {"a quarter of the loop: still the pieces", 4000, 1000, 20},
    // Shorter than that, each entry walks the source around the cells.
    {"just short of a quarter: walked", 4001, 1000, 20},
    {"a loop far longer than the source: walked", 100000, 100, 64},
    // Offsets in order, under a source shorter than half the loop: the cells in pieces, each
    // taking the entries whose offsets reach it.
    {"rising offsets: the pieces take the entries that reach them", 5000, 1200, 300, true},
    {"rising offsets reaching a piece across the end of the loop", 3001, 1400, 50, true},
    {"rising offsets under a source that reaches every piece", 100, 49, 30, true},
    {"rising offsets on a loop far longer than the source", 100000, 100, 64, true},
    {"rising offsets on one cell's loop", 1, 1, 3, true},
    // Pieces shorter than the source: the entries that cover a whole piece are its taps.
    {"rising offsets whose values cover whole pieces", 200000, 90000, 40, true},
    // More entries reach a piece than one task takes: the pieces take them in rounds.
    {"rising offsets in more than one round", 640, 300, 600000, true},
};

TEST(RunsTest, AddByRunsLaysInEveryCellEveryWay) {
  for (const RunsCase& c : CASES) {
    std::mt19937 random(c.size * 7919u + c.entryCount);
    std::vector<WeightedOffset> entries =
        adder_test::randomEntries(random, c.entryCount, c.size, adder_test::WRAPPING_WEIGHTS);
    if (c.rising) {
      std::stable_sort(
          entries.begin(), entries.end(),
          [](const WeightedOffset& a, const WeightedOffset& b) { return a.offset < b.offset; });
    }
    const std::vector<int16_t> samples = adder_test::randomSamples(random, c.sampleCount);
    const std::vector<uint32_t> start = adder_test::startingCells(random, c.size);
    std::vector<uint32_t> expected = start;
    adder_test::layIn(expected, entries, samples.data(), c.sampleCount);

    for (const test_support::Dispatch& d : test_support::DISPATCHES) {
      test_support::DispatchedMachine dispatched(d);
      std::vector<uint32_t> cells = start;
      addByRuns(adder_test::sumOf(entries, samples, cells), dispatched.machine);
      ASSERT_EQ(cells, expected) << c.what << ", " << d.what;
    }
  }
}

// The cost tells the fold and the lapped tiles from the plain runs: over a source folded or
// widened, one more entry costs less than the loop, and less than the source it stands for; in
// plain runs, it costs the whole source.
TEST(RunsTest, RunsCostCountsAnEntryByTheWayItIsLaidIn) {
  struct CostCase {
    const char* what;
    uint32_t entryCount;
    uint32_t sampleCount;
    uint32_t size;
  };
  const CostCase cases[] = {
      {"folded", 10, 100000, 1000},
      {"widened", 10, 800, 1000},
  };
  for (const CostCase& c : cases) {
    uint64_t more = runsCost(c.entryCount + 1, c.sampleCount, c.size) -
                    runsCost(c.entryCount, c.sampleCount, c.size);
    EXPECT_GT(more, 0u) << c.what;
    EXPECT_LT(more, c.size) << c.what;
    EXPECT_LT(more, c.sampleCount) << c.what;
  }
  EXPECT_GE(runsCost(11, 300, 1000) - runsCost(10, 300, 1000), 300u) << "plain runs";
  // A single entry is never folded: its source is walked once, however long.
  EXPECT_GE(runsCost(1, 100000, 1000), 100000u);
}

}  // namespace
